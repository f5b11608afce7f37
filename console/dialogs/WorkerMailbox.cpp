/*
 * Hands closures from worker threads to a window's thread. One lock covers both the window handle
 * and the queue, so queueing, posting and closing never overlap; each queued action also posts the
 * wake message at which the window drains the queue.
 */
#include "WorkerMailbox.h"

CWorkerMailbox::CWorkerMailbox(HWND window, UINT wakeMessage)
    : m_window(window), m_wakeMessage(wakeMessage)
{
}

void CWorkerMailbox::Queue(std::function<void()> action)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_window)
        return;
    m_actions.push_back(std::move(action));
    PostMessageW(m_window, m_wakeMessage, 0, 0);
}

bool CWorkerMailbox::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_window && PostMessageW(m_window, message, wParam, lParam);
}

void CWorkerMailbox::RunQueued()
{
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        actions.swap(m_actions);
    }
    // The actions run outside the lock, so one may queue another, which waits for the next drain.
    for (auto& action : actions)
        action();
}

void CWorkerMailbox::Close()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_window = nullptr;
    m_actions.clear();
}
