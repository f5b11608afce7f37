#pragma once
// The page calls waiting for the JS command thread. The thread holds the queue by counted
// reference, so the queue outlives the main window. Stop() lets no dispatch begin afterwards;
// End() also waits for the one under way, after which the window and the remote tools may go.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "JsAsyncCall.h"

class CPageCallQueue {
public:
    void Push(JsAsyncCall call);
    // Waits up to waitMs for a call; false once the queue has ended.
    bool WaitForCall(DWORD waitMs);
    // Takes the front call and marks a dispatch under way; false when empty or ended.
    bool BeginDispatch(JsAsyncCall& call);
    void EndDispatch();
    void Stop();
    // Stops, then waits up to waitMs for the dispatch under way, answering meanwhile what other
    // threads send to the calling thread's windows (the dispatch may be waiting for such an answer).
    // False when a dispatch was still under way after waitMs.
    bool End(DWORD waitMs);

private:
    bool IsDispatching();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<JsAsyncCall> m_calls;
    bool m_ended = false;
    bool m_dispatching = false;
};
