#include "PageCallQueue.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr ULONGLONG kEndPollMs = 10;

}  // namespace

void CPageCallQueue::Push(JsAsyncCall call)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(std::move(call));
    }
    m_changed.notify_all();
}

bool CPageCallQueue::WaitForCall(DWORD waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return m_ended || !m_calls.empty(); });
    return !m_ended;
}

bool CPageCallQueue::BeginDispatch(JsAsyncCall& call)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_ended || m_calls.empty()) {
        return false;
    }
    call = std::move(m_calls.front());
    m_calls.pop_front();
    m_dispatching = true;
    return true;
}

void CPageCallQueue::EndDispatch()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_dispatching = false;
    }
    m_changed.notify_all();
}

void CPageCallQueue::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ended = true;
    }
    m_changed.notify_all();
}

bool CPageCallQueue::IsDispatching()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_dispatching;
}

bool CPageCallQueue::End(DWORD waitMs)
{
    Stop();
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    while (IsDispatching()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(kEndPollMs, deadline - now)),
                                  QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return true;
}
