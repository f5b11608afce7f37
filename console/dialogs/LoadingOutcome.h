#pragma once
// What a loading window is told about the request it serves, and how it is told.
#include <windows.h>

#include <string>

// A message for the window (WM_CLOSE, WM_LOADING_SUCCESS, WM_LOADING_FAILED), with WM_LOADING_FAILED
// the ANSI text to show.
struct LoadingOutcome {
    UINT message = 0;  // 0: none
    std::string text;
};

// Sends the outcome to the window, waiting a bounded time for it; nothing for message 0. The failure
// text is lent through the process's record, so the window reads it and nothing another program
// sends with the same message.
void SendLoadingOutcome(HWND window, const LoadingOutcome& outcome);
