#pragma once
// The layer's named threads. Each runs a Windows message loop around a message-only window, so
// posted tasks and timers also run while a modal loop is nested on that thread.
#include <windows.h>
#include <deque>
#include <mutex>
#include <thread>
#include "cef_task.h"

// How long shutdown waits for each thread to finish its task: page scripts and fetches end soon
// once stopped, only a handler that never returns keeps a thread longer.
const DWORD kThreadStopWaitMs = 5000;

class TaskThread {
public:
    TaskThread() = default;
    ~TaskThread();

    // Starts the thread; AwaitStart then waits until its window takes tasks. Apart, so that the
    // layer's threads start side by side.
    void BeginStart();
    bool AwaitStart();
    // Runs what is already queued, then ends the thread; tasks posted later are dropped. False when
    // the thread is still in a task after kThreadStopWaitMs: it is left running, with this object.
    bool Stop();
    bool Post(CefRefPtr<CefTask> task, int64_t delayMs);
    bool IsCurrent() const;
    bool IsRunning() const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run();
    void RunQueued();
    void RunDelayed(UINT_PTR timerId);

    std::thread m_thread;
    DWORD m_threadId = 0;
    HWND m_window = nullptr;
    HANDLE m_ready = nullptr;
    mutable std::mutex m_lock;
    std::deque<CefRefPtr<CefTask>> m_queue;
    std::deque<std::pair<UINT_PTR, CefRefPtr<CefTask>>> m_delayed;
    UINT_PTR m_nextTimerId = 1;
    bool m_accepting = false;
};

// The three threads of the browser process, from CefInitialize to CefShutdown.
void StartTaskThreads();
void StopTaskThreads();
// True on the UI, IO or renderer thread of the browser process.
bool OnLayerThread();
// A sub-process run by CefExecuteProcess("--type=renderer") is its own renderer main thread.
void SetRendererSubProcessThread(DWORD threadId);
