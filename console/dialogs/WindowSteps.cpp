/*
 * Implements small window steps that act directly on the window handle or object they are given.
 */
#include "WindowSteps.h"

void UseToolWindowStyle(HWND hwnd)
{
    LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
    SetWindowLongW(hwnd, GWL_EXSTYLE, (style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
}

bool SwallowReturnCloseOnEscape(UiLib::CWindowWnd& window, WPARAM key)
{
    if (key == VK_ESCAPE) {
        window.Close(0);
    }
    return key == VK_RETURN || key == VK_ESCAPE;
}

void StopAnimationAndClose(UiLib::CWindowWnd& window, UINT code)
{
    KillTimer(window.GetHWND(), kAnimationTimer);
    // The qualified name skips any override, so a window's own Close can call this without
    // recursion.
    window.UiLib::CWindowWnd::Close(code);
}
