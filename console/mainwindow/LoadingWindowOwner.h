#pragma once
// The main window's one loading window and the request it serves. Every request for a loading
// window takes a generation before its WM_MAIN_SHOW_LOADING goes; the message, once the main window
// handles it, carries the oldest waiting request of its kind, and the window it opens serves that
// request. The request's outcome (the gate's answer, the viewer's start, the server launch's success
// or failure text) then reaches only that window: never one the operator has closed since, nor one
// that another request opened; an outcome that comes before its window is given to the window as
// it opens. A request whose window never opens is dropped: no later window takes it for its own.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>

#include "LoadingOutcome.h"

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
    // Any thread: the request's message did not go, or was sent and has returned; a request still
    // waiting then was never handled, and no window will serve it. One already handled stays.
    void Withdraw(uint64_t request);
    // Main thread, as WM_MAIN_SHOW_LOADING is handled: the oldest waiting request of that kind is
    // the one the message carries; it waits no more, and only the window opened for it may serve
    // it. One that arrived before it and whose window has not opened (it could not be made, or it
    // was replaced first) is dropped, and the standing window serves nothing more (it is being
    // replaced). 0 when no request of that kind waits.
    uint64_t Arrived(LoadingKind kind);
    // Main thread: the window opened for the request that arrived stands. The outcome to give it at
    // once.
    LoadingOutcome Opened(HWND window, uint64_t request);
    // Main thread, once the window's modal loop ended.
    void Closed(HWND window);
    // Any thread: the request's window while it stands, to which the caller sends the outcome. Null
    // when it has gone or never opened; when it has yet to open, it gets the outcome as it does.
    HWND Settle(uint64_t request, const LoadingOutcome& outcome);
    // Any thread: the loading window whose loop runs, null when none.
    HWND Current();

private:
    struct PendingRequest {
        uint64_t request = 0;
        LoadingKind kind = LoadingKind::Unrequested;
        LoadingOutcome outcome;  // message 0 until one comes
    };

    std::mutex m_lock;
    uint64_t m_lastRequest = 0;
    std::deque<PendingRequest> m_waiting;  // messages not handled yet, oldest first
    PendingRequest m_arrived;              // handled, its window yet to open; request 0 = none
    HWND m_hLoadingWnd = nullptr;
    uint64_t m_windowRequest = 0;  // the request the standing window serves; 0 = none
};
