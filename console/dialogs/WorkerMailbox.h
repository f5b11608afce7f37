#pragma once
// Carries worker threads' changes to a window's own thread. The window owns one mailbox
// (shared with its workers) and closes it when it goes, after which workers touch nothing.
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CWorkerMailbox {
public:
    // wakeMessage is posted to the window whenever an action is queued.
    CWorkerMailbox(HWND window, UINT wakeMessage);

    // From any thread; dropped once the mailbox is closed.
    void Queue(std::function<void()> action);
    // PostMessageW to the window unless the mailbox is closed.
    bool Post(UINT message, WPARAM wParam, LPARAM lParam);
    // On the window's thread, at its wake message: runs the queued actions in order.
    void RunQueued();
    // On the window's thread, before the window goes: drops what is queued.
    void Close();

private:
    std::mutex m_lock;
    HWND m_window;
    const UINT m_wakeMessage;
    std::vector<std::function<void()>> m_actions;
};

using WorkerMailboxPtr = std::shared_ptr<CWorkerMailbox>;
