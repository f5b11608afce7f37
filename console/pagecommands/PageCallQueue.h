#pragma once
// The page calls waiting for the JS command thread. The thread holds the queue by counted
// reference, so the queue outlives the main window. A page can call in a loop: the queue holds
// a bounded number of calls and bytes, and refuses what goes past. A dispatch is exit-waited work:
// Stop() lets none begin afterwards; End() also waits for the one under way, after which the
// window and the remote tools may go.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "ExitWaitedWork.h"
#include "JsAsyncCall.h"

class CPageCallQueue {
public:
    static constexpr size_t kMaxCalls = 64;
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;

    explicit CPageCallQueue(std::shared_ptr<CExitWaitedWork> work = std::make_shared<CExitWaitedWork>(),
                            size_t maxCalls = kMaxCalls, size_t maxBytes = kMaxBytes);
    // Takes the call over when the queue has room for it; false, the call left with the caller,
    // when it would go past the bound.
    bool TryPush(JsAsyncCall& call);
    // Waits up to waitMs for a call; false once the queue has ended.
    bool WaitForCall(DWORD waitMs);
    // Takes the front call and marks a dispatch under way; false when empty or ended.
    bool BeginDispatch(JsAsyncCall& call);
    void EndDispatch();
    void Stop();
    // Stops, then waits up to waitMs for the dispatch under way and the other exit-waited work.
    // False when some was still under way after waitMs.
    bool End(DWORD waitMs);
    size_t Size();

private:
    const std::shared_ptr<CExitWaitedWork> m_work;
    const size_t m_maxCalls;
    const size_t m_maxBytes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<JsAsyncCall> m_calls;
    size_t m_bytes = 0;
    CExitWaitedWork::Token m_dispatch;  // the consumer's only
};
