/*
 * Supplies the IWorkerThreads that gives each body a detached std::thread, through one shared
 * static object.
 */
#include "WorkerThreads.h"

#include <thread>

namespace {
class CDetachedWorkerThreads : public IWorkerThreads {
public:
    void StartDetached(std::function<void()> body) override { std::thread(std::move(body)).detach(); }
};
}

IWorkerThreads& DetachedWorkerThreads()
{
    static CDetachedWorkerThreads threads;
    return threads;
}
