/*
 * Places a window centred on its owner, or on the monitor's work area if it has no owner.
 * CenterWindow gathers the rectangles, CenteredPosition computes the corner without touching any
 * window, and CenteredStart solves one axis at a time. Coordinates are screen coordinates and may
 * be negative on a monitor left of or above the primary one.
 */
#include "CenterWindow.h"

namespace {

// Start of a span of that length centred on [referenceStart, referenceEnd] and kept within [areaStart, areaEnd].
LONG CenteredStart(LONG length, LONG referenceStart, LONG referenceEnd, LONG areaStart, LONG areaEnd)
{
    // A span of 400 centred on 100 to 1162 starts at 631 - 200 = 431. With an area of 0 to 800 it
    // would end at 831, so it is pulled back to 400.
    LONG start = (referenceStart + referenceEnd) / 2 - length / 2;
    if (start < areaStart)
        return areaStart;
    if (start + length > areaEnd)
        return areaEnd - length;
    return start;
}

} // namespace

POINT CenteredPosition(const RECT& window, const RECT& reference, const RECT& workArea)
{
    POINT position;
    position.x = CenteredStart(window.right - window.left, reference.left, reference.right, workArea.left, workArea.right);
    position.y = CenteredStart(window.bottom - window.top, reference.top, reference.bottom, workArea.top, workArea.bottom);
    return position;
}

void CenterWindow(HWND hwnd)
{
    RECT window = {};
    GetWindowRect(hwnd, &window);
    HWND owner = GetWindow(hwnd, GW_OWNER);
    MONITORINFO monitor = {};
    // GetMonitorInfoW fails unless cbSize is set beforehand.
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    // The work area stands in as the reference until an owner replaces it; the limits stay those
    // of the monitor either way.
    RECT reference = monitor.rcWork;
    if (owner)
        GetWindowRect(owner, &reference);
    POINT position = CenteredPosition(window, reference, monitor.rcWork);
    // The zero width and height are ignored because of SWP_NOSIZE; stacking order and activation
    // are left alone too.
    SetWindowPos(hwnd, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
