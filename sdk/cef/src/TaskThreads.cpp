#include "TaskThreads.h"
#include <pthread.h>
#include <memory>
#include "Records.h"

namespace {
const UINT WM_RUN_TASKS = WM_APP + 1;
const UINT WM_STOP_THREAD = WM_APP + 2;
const wchar_t kWindowClass[] = L"CefTaskWindow";

// Held while a thread object is looked up and used, so that shutdown frees none under a thread it
// left running that still posts tasks.
std::mutex g_threadsLock;
std::unique_ptr<TaskThread> g_threads[3];
DWORD g_rendererSubProcessThread = 0;
}

TaskThread::~TaskThread()
{
    Stop();
}

void TaskThread::BeginStart()
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);  // fails harmlessly when already registered

    m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread(&TaskThread::Run, this);
}

bool TaskThread::AwaitStart()
{
    // Bounded by the thread: it signals once its window exists or could not be made.
    WaitForSingleObject(m_ready, INFINITE);
    CloseHandle(m_ready);
    m_ready = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_accepting = m_window != nullptr;
    return m_accepting;
}

bool TaskThread::Stop()
{
    if (!m_thread.joinable())
        return true;
    // Begun but not awaited (another thread's start threw): its window is needed to stop it.
    if (m_ready)
        AwaitStart();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_accepting = false;
    }
    if (IsCurrent()) {
        m_thread.detach();  // stopped from its own task: the loop ends after this task
        PostMessageW(m_window, WM_STOP_THREAD, 0, 0);
        return true;
    }
    PostMessageW(m_window, WM_STOP_THREAD, 0, 0);
    // A task may be sending to a window of this thread (creating a child of it does): answer it
    // while waiting, or both threads wait for ever.
    HANDLE thread = pthread_gethandle(m_thread.native_handle());
    ULONGLONG deadline = GetTickCount64() + kThreadStopWaitMs;
    DWORD waited;
    do {
        ULONGLONG now = GetTickCount64();
        DWORD left = now < deadline ? (DWORD)(deadline - now) : 0;
        waited = MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } while (waited == WAIT_OBJECT_0 + 1);
    if (waited != WAIT_OBJECT_0) {
        m_thread.detach();
        return false;
    }
    m_thread.join();
    return true;
}

bool TaskThread::Post(CefRefPtr<CefTask> task, int64_t delayMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_accepting || !task)
        return false;
    if (delayMs <= 0) {
        m_queue.push_back(task);
        PostMessageW(m_window, WM_RUN_TASKS, 0, 0);
        return true;
    }
    UINT_PTR id = m_nextTimerId++;
    m_delayed.emplace_back(id, task);
    SetTimer(m_window, id, (UINT)delayMs, nullptr);
    return true;
}

bool TaskThread::IsCurrent() const
{
    return m_threadId != 0 && GetCurrentThreadId() == m_threadId;
}

bool TaskThread::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_accepting;
}

LRESULT CALLBACK TaskThread::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TaskThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_RUN_TASKS:
        self->RunQueued();
        return 0;
    case WM_TIMER:
        KillTimer(window, wParam);
        self->RunDelayed(wParam);
        return 0;
    case WM_STOP_THREAD:
        self->RunQueued();
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TaskThread::Run()
{
    m_threadId = GetCurrentThreadId();
    HWND window = CreateWindowExW(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
    SetEvent(m_ready);
    if (!window)
        return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // What was posted too late goes outside the lock: a task that goes may post another.
    std::deque<CefRefPtr<CefTask>> dropped;
    std::deque<std::pair<UINT_PTR, CefRefPtr<CefTask>>> droppedDelayed;
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_queue);
    droppedDelayed.swap(m_delayed);
}

void TaskThread::RunQueued()
{
    std::deque<CefRefPtr<CefTask>> tasks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        tasks.swap(m_queue);
    }
    // Each task goes as soon as it has run, with what it holds, before the next one runs.
    while (!tasks.empty()) {
        CefRefPtr<CefTask> task = std::move(tasks.front());
        tasks.pop_front();
        task->Execute();
    }
}

void TaskThread::RunDelayed(UINT_PTR timerId)
{
    CefRefPtr<CefTask> task;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_delayed.begin(); it != m_delayed.end(); ++it) {
            if (it->first == timerId) {
                task = it->second;
                m_delayed.erase(it);
                break;
            }
        }
    }
    if (task)
        task->Execute();
}

void StartTaskThreads()
{
    std::unique_ptr<TaskThread> started[3];
    for (auto& thread : started) {
        thread.reset(new TaskThread());
        thread->BeginStart();
    }
    for (auto& thread : started)
        thread->AwaitStart();
    std::lock_guard<std::mutex> guard(g_threadsLock);
    for (int i = 0; i < 3; ++i)
        g_threads[i].swap(started[i]);
}

void StopTaskThreads()
{
    TaskThread* threads[3];
    {
        std::lock_guard<std::mutex> guard(g_threadsLock);
        for (int i = 0; i < 3; ++i)
            threads[i] = g_threads[i].get();
    }
    // Waited for outside the lock, as their tasks may still post. The renderer goes first: page
    // contexts may still post to the others while they end.
    bool leftRunning[3] = {};
    for (int i : {TID_RENDERER, TID_IO, TID_UI}) {
        if (threads[i] && !threads[i]->Stop()) {
            RecordViolation(std::string("CefShutdown: the ") + ThreadName((CefThreadId)i) +
                            " thread is still in a task after " + std::to_string(kThreadStopWaitMs) + " ms");
            leftRunning[i] = true;
        }
    }
    std::unique_ptr<TaskThread> stopped[3];
    {
        std::lock_guard<std::mutex> guard(g_threadsLock);
        for (int i = 0; i < 3; ++i) {
            if (leftRunning[i])
                g_threads[i].release();  // its thread still runs on it until the process ends
            else
                stopped[i].swap(g_threads[i]);
        }
    }
}

bool OnLayerThread()
{
    std::lock_guard<std::mutex> guard(g_threadsLock);
    for (auto& thread : g_threads) {
        if (thread && thread->IsCurrent())
            return true;
    }
    return false;
}

void SetRendererSubProcessThread(DWORD threadId)
{
    g_rendererSubProcessThread = threadId;
}

bool CefCurrentlyOn(CefThreadId thread)
{
    if (thread == TID_RENDERER && g_rendererSubProcessThread == GetCurrentThreadId())
        return true;
    std::lock_guard<std::mutex> guard(g_threadsLock);
    TaskThread* runner = g_threads[thread].get();
    return runner && runner->IsCurrent();
}

bool CefPostTask(CefThreadId thread, CefRefPtr<CefTask> task)
{
    return CefPostDelayedTask(thread, task, 0);
}

bool CefPostDelayedTask(CefThreadId thread, CefRefPtr<CefTask> task, int64_t delayMs)
{
    std::lock_guard<std::mutex> guard(g_threadsLock);
    TaskThread* runner = g_threads[thread].get();
    return runner && runner->Post(task, delayMs);
}
