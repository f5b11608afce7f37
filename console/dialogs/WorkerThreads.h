#pragma once
// How the sign-in dialog starts its worker threads: detached threads of their own, or a test's
// stand-in that cannot start one.
#include <functional>

class IWorkerThreads {
public:
    virtual ~IWorkerThreads() = default;
    // Runs body on a detached thread of its own. Throws std::system_error, as std::thread does,
    // when no thread can start; body then never runs.
    virtual void StartDetached(std::function<void()> body) = 0;
};

// std::thread, detached.
IWorkerThreads& DetachedWorkerThreads();
