#pragma once
// Work the exit waits for before it ends the remote tools: the page command under way and the
// remote launch threads. Each piece holds a token while it runs; once stopped, no piece begins.
// Held by counted reference: a token keeps its counter alive on a thread that outlives the window.
#include <windows.h>

#include <memory>
#include <mutex>

class CExitWaitedWork : public std::enable_shared_from_this<CExitWaitedWork> {
public:
    using Token = std::shared_ptr<void>;

    // A token held for as long as the work runs (its last copy going ends it); null once stopped.
    Token Begin();
    void Stop();
    bool IsStopped();
    // Stops, then waits up to waitMs for the work under way, answering meanwhile what other threads
    // send to the calling thread's windows (the work may be waiting for such an answer). False when
    // work was still under way after waitMs.
    bool End(DWORD waitMs);

private:
    void Finish();
    bool IsRunning();

    std::mutex m_lock;
    int m_running = 0;
    bool m_stopped = false;
};
