#pragma once
// Centring a window on its owner, or on its monitor's work area when it has none.
#include <windows.h>

// Top-left corner of a window of that size centred on reference and kept inside workArea where it fits
// (a window larger than the work area starts at its left or top edge).
POINT CenteredPosition(const RECT& window, const RECT& reference, const RECT& workArea);
void CenterWindow(HWND hwnd);
