#include "DelayedAction.h"

#include <algorithm>
#include <map>

namespace {

struct Pending {
    CDelayedActions* holder;
    std::function<void()> action;
};

// Timers of the window thread; only that thread touches this.
std::map<UINT_PTR, Pending>& PendingActions()
{
    static std::map<UINT_PTR, Pending> pending;
    return pending;
}

}  // namespace

CDelayedActions::~CDelayedActions() { CancelAll(); }

void CDelayedActions::RunAfter(UINT delayMs, std::function<void()> action)
{
    UINT_PTR id = SetTimer(nullptr, 0, delayMs, OnTimer);
    if (!id) {
        return;
    }
    PendingActions()[id] = Pending{this, std::move(action)};
    m_timers.push_back(id);
}

void CDelayedActions::CancelAll()
{
    for (UINT_PTR id : m_timers) {
        KillTimer(nullptr, id);
        PendingActions().erase(id);
    }
    m_timers.clear();
}

void CDelayedActions::Forget(UINT_PTR id) { m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), id), m_timers.end()); }

void CALLBACK CDelayedActions::OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    auto found = PendingActions().find(id);
    if (found == PendingActions().end()) {
        return;
    }
    Pending pending = std::move(found->second);
    PendingActions().erase(found);
    pending.holder->Forget(id);
    pending.action();
}
