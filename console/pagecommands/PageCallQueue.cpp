#include "PageCallQueue.h"

#include <chrono>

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

bool CPageCallQueue::End(DWORD waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_ended = true;
    m_changed.notify_all();
    return m_changed.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return !m_dispatching; });
}
