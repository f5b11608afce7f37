#pragma once
// The window messages the console's windows, threads and handlers send each other. The numbers
// are fixed: other programs and older builds of the console use the same ones.
#include <windows.h>

#include "RemoteWindowMessages.h"

// To the sign-in dialog.
constexpr UINT WM_LOGIN_RESULT = 1025;  // wParam: 1 success, 405 code sign-in, 408 QR page, else error
constexpr UINT WM_LOGIN_ABORT = 2026;

// To the main window.
constexpr UINT WM_MAIN_JS_CALL = 1125;        // wParam browser id, lParam heap std::vector<VARIANT>*
constexpr UINT WM_MAIN_REMOTE_RETRY = 1127;   // wParam length, lParam the loading window's bytes
constexpr UINT WM_MAIN_GROUPS_LOADED = 1225;  // lParam group-list JSON text or null
constexpr UINT WM_MAIN_PENDING_COUNTS = 1226;
constexpr UINT WM_MAIN_MOVE = 1227;  // lParam low word dx, high word dy (signed)
constexpr UINT WM_MAIN_ABNORMAL_NETBARS = 1228;
constexpr UINT WM_MAIN_SHOW_ABOUT = 1229;
constexpr UINT WM_MAIN_SHOW_DASHBOARD = 1232;
constexpr UINT WM_MAIN_SHOW_LOADING = 1234;  // wParam 1: lParam LoadingRetryData* or null; 0: copy flag
constexpr UINT WM_MAIN_SHOW_FEEDBACK = 1235;
constexpr UINT WM_MAIN_RENAME_NETBAR = 1236;
constexpr UINT WM_MAIN_OPEN_NETBAR = 1237;
constexpr UINT WM_MAIN_LIST_MODE = 1238;
constexpr UINT WM_MAIN_ADD_HISTORY = 1239;
constexpr UINT WM_MAIN_REPORT_HISTORY = 1241;
constexpr UINT WM_MAIN_GROUPS_READY = 5025;

// A gate request handed to the loading window with WM_MAIN_SHOW_LOADING and given back unchanged
// with WM_MAIN_REMOTE_RETRY.
struct LoadingRetryData {
    const char* data;
    int length;
};
