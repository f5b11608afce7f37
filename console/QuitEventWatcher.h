#pragma once
// The main window's quit-event watcher: another program asks a running console to close by
// setting its single-instance event.
#include <windows.h>

// Starts a detached thread that posts WM_CLOSE to window once event is set. The event stays the
// lender's. Without an event (it could not be created) nothing starts and false comes back; a wait
// that fails posts nothing.
bool StartQuitEventWatcher(HANDLE event, HWND window);
