#include "QuitEventWatcher.h"

#include <thread>

bool StartQuitEventWatcher(HANDLE event, HWND window)
{
    if (!event)
        return false;
    std::thread([event, window] {
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
            PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
    return true;
}
