#pragma once
// Steps that several of the console's small windows share.
#include <windows.h>

#include "WindowBase.h"

// Timer 3: the loading window's animation; the dialogs that share its close stop it too.
constexpr UINT_PTR kAnimationTimer = 3;

// No taskbar button: the window loses the application-window style and becomes a tool window.
void UseToolWindowStyle(HWND hwnd);
// Return is swallowed; Escape closes the window with code 0.
bool SwallowReturnCloseOnEscape(UiLib::CWindowWnd& window, WPARAM key);
// Stops timer 3, then closes with the code.
void StopAnimationAndClose(UiLib::CWindowWnd& window, UINT code);
