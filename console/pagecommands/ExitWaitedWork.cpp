/*
 * Counts work under way and keeps a stop flag, both under one mutex. Begin() raises the count and
 * hands out a token whose deleter calls Finish(). End() sets the flag before it polls, so from
 * then on the count can only fall.
 */
#include "ExitWaitedWork.h"

#include <algorithm>

namespace {

constexpr ULONGLONG kEndPollMs = 10;

}  // namespace

CExitWaitedWork::Token CExitWaitedWork::Begin()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopped) {
            return nullptr;
        }
        ++m_running;
    }
    // The deleter's copy of self keeps this object alive until the last token goes. The object
    // must already be owned by a shared_ptr.
    std::shared_ptr<CExitWaitedWork> self = shared_from_this();
    return Token(self.get(), [self](void*) { self->Finish(); });
}

void CExitWaitedWork::Finish()
{
    std::lock_guard<std::mutex> hold(m_lock);
    --m_running;
}

void CExitWaitedWork::Stop()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopped = true;
}

bool CExitWaitedWork::IsStopped()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
}

bool CExitWaitedWork::IsRunning()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_running > 0;
}

bool CExitWaitedWork::End(DWORD waitMs)
{
    Stop();
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    while (IsRunning()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        // Finish() signals nothing, so the wait is cut into slices of 10 ms or less.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(kEndPollMs, deadline - now)),
                                  QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return true;
}
