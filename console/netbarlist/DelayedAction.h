#pragma once
// One-shot actions run on the calling (window) thread after a delay, inside whatever message
// loop runs then. The holder cancels what it started before it goes.
#include <windows.h>

#include <functional>
#include <vector>

class CDelayedActions {
public:
    CDelayedActions() = default;
    ~CDelayedActions();
    CDelayedActions(const CDelayedActions&) = delete;
    CDelayedActions& operator=(const CDelayedActions&) = delete;

    void RunAfter(UINT delayMs, std::function<void()> action);
    // Drops every action not yet run.
    void CancelAll();

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    void Forget(UINT_PTR id);

    std::vector<UINT_PTR> m_timers;
};
