#pragma once
// The window messages the console's windows, threads and handlers send each other. The numbers
// are fixed: other programs and older builds of the console use the same ones.
#include <windows.h>

#include "RemoteWindowMessages.h"

// To the sign-in dialog.
constexpr UINT WM_LOGIN_RESULT = 1025;  // wParam: 1 success, 405 code sign-in, 408 QR page, else error
constexpr UINT WM_LOGIN_ABORT = 2026;

// To the main window. Messages that carry data carry a pointer noted in this process's record (see
// OwnedMessage.h): posted ones a heap copy the main window owns, sent ones the sender's object,
// lent for the call.
constexpr UINT WM_MAIN_JS_CALL = 1125;        // wParam browser id, lParam heap std::vector<VARIANT>*
constexpr UINT WM_MAIN_REMOTE_RETRY = 1127;   // sent; wParam length, lParam the loading window's bytes
constexpr UINT WM_MAIN_GROUPS_LOADED = 1225;   // lParam heap std::string (group-list JSON) or null
constexpr UINT WM_MAIN_PENDING_COUNTS = 1226;  // lParam heap PendingCounts or null
constexpr UINT WM_MAIN_MOVE = 1227;  // lParam low word dx, high word dy (signed)
constexpr UINT WM_MAIN_ABNORMAL_NETBARS = 1228;  // lParam heap std::string (abnormal-netbar JSON)
constexpr UINT WM_MAIN_SHOW_ABOUT = 1229;
constexpr UINT WM_MAIN_SHOW_DASHBOARD = 1232;
// Sent; wParam 1: lParam std::string with the gate request's bytes, or null; wParam 0: copy flag.
constexpr UINT WM_MAIN_SHOW_LOADING = 1234;
constexpr UINT WM_MAIN_SHOW_FEEDBACK = 1235;
// Sent with a lent pointer.
constexpr UINT WM_MAIN_RENAME_NETBAR = 1236;  // lParam NetbarInfo* (gid in groupId, new name)
constexpr UINT WM_MAIN_OPEN_NETBAR = 1237;    // lParam NetbarInfo*
constexpr UINT WM_MAIN_LIST_MODE = 1238;      // wParam 0 or 1, lParam narrow gid or null
constexpr UINT WM_MAIN_ADD_HISTORY = 1239;    // lParam narrow gid
constexpr UINT WM_MAIN_REPORT_HISTORY = 1241;
constexpr UINT WM_MAIN_START_SESSION_TIMER = 1242;  // a gate remote session became pending
constexpr UINT WM_MAIN_GROUPS_READY = 5025;

// A gate request handed to the loading window with WM_MAIN_SHOW_LOADING and given back unchanged
// with WM_MAIN_REMOTE_RETRY.
struct LoadingRetryData {
    const char* data;
    int length;
};
