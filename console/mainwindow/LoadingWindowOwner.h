#pragma once
// The main window's one loading window and the request it serves. Every request for a loading
// window takes a generation before its WM_MAIN_SHOW_LOADING goes, and the next window of that kind
// to open serves it. The request's outcome (the gate's answer, the viewer's start, the server
// launch's success) then reaches only that window: never one the operator has closed since, nor
// one that another request opened; an outcome that comes before its window is given to the window
// as it opens.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>

enum class LoadingKind {
    GateRequest,   // client mode, with the gate request for a retry
    ClientViewer,  // server mode without owner, while a client's TightVNC viewer starts
    ServerLaunch,  // server mode, while a server's remote launch runs
    Unrequested,   // a form no request of this process asks for
};

class CLoadingWindowOwner {
public:
    // Any thread: the generation of the request, to be given to its outcome.
    uint64_t Request(LoadingKind kind);
    // Any thread: the request's message did not go, so no window will serve it.
    void Withdraw(uint64_t request);
    // Main thread, once the window is created: it serves the oldest request of its kind still
    // waiting. The outcome to post to it at once; 0 when none came first.
    UINT Opened(HWND window, LoadingKind kind);
    // Main thread, once the window's modal loop ended.
    void Closed(HWND window);
    // Any thread: the request's window while it is open, to which the caller sends the outcome.
    // Null when it has gone or never opened; when it has yet to open, it gets outcome as it does.
    HWND Settle(uint64_t request, UINT outcome);
    // Any thread: the open loading window, null when none.
    HWND Current();

private:
    struct WaitingRequest {
        uint64_t request;
        LoadingKind kind;
        UINT outcome;  // 0 until one comes
    };

    std::mutex m_lock;
    uint64_t m_lastRequest = 0;
    std::deque<WaitingRequest> m_waiting;
    HWND m_hLoadingWnd = nullptr;
    uint64_t m_windowRequest = 0;  // the request the open window serves; 0 = none
};
