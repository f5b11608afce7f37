#pragma once
// The window messages through which the remote launchers reach the console's windows.
// The console's own message list (console/WindowMessages.h) takes these from here.
#include <windows.h>

// To the main window: a remote-code fetch ended (wParam 1 or 0); it needs no action.
constexpr UINT WM_MAIN_REMOTE_CODE_RESULT = 1231;

// To the loading window.
constexpr UINT WM_LOADING_SUCCESS = 2024;
constexpr UINT WM_LOADING_FAILED = 2025;  // lParam ANSI error text, valid during the call
