#pragma once
// The layer's threads and the tasks posted to them.
#include <cstdint>
#include <functional>
#include "cef_base.h"

enum CefThreadId {
    TID_UI,       // the browser process's UI thread (own message loop; tasks also run in nested modal loops)
    TID_IO,       // network and cookie work
    TID_RENDERER, // the renderer's main thread: every script and V8 call
};

class CefTask : public CefBase {
public:
    virtual void Execute() = 0;
};

CEF_EXPORT bool CefCurrentlyOn(CefThreadId thread);
CEF_EXPORT bool CefPostTask(CefThreadId thread, CefRefPtr<CefTask> task);
CEF_EXPORT bool CefPostDelayedTask(CefThreadId thread, CefRefPtr<CefTask> task, int64_t delayMs);

// A task that runs a closure.
class CefClosureTask : public CefTask {
public:
    explicit CefClosureTask(std::function<void()> closure) : m_closure(std::move(closure)) {}
    void Execute() override { m_closure(); }

private:
    std::function<void()> m_closure;
    IMPLEMENT_REFCOUNTING(CefClosureTask);
};

inline CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> closure)
{
    return new CefClosureTask(std::move(closure));
}
