#pragma once
// Dragging the frameless main window by the top strip of its page: a mouse hook on the browser
// window's thread tells the main window how far to move. The hook never waits for the main
// thread, which may itself be waiting on the browser's thread.
#include <windows.h>

// One mouse message as the hook sees it.
struct DragSample {
    UINT message;
    POINT screen;      // cursor, screen coordinates
    POINT client;      // cursor, client coordinates of the window that gets the message
    RECT clientRect;   // that window's client rectangle
    LONG workBottom;   // bottom of the work area; 0 or less when unknown
};

// The drag's state; only the hook's thread uses it.
class CDragTracker {
public:
    enum Action { kNone, kCapture, kRelease, kMove };
    static constexpr LONG kStripHeight = 25;
    static constexpr LONG kLeftMargin = 10;
    static constexpr LONG kRightMargin = 100;
    static constexpr LONG kBottomEdge = 2;

    // What to do for the message; kMove fills dx and dy.
    Action OnMouse(const DragSample& sample, bool mainWindowKnown, int& dx, int& dy);
    bool Dragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    POINT m_last = {};
};

// The main window that moves (DlgMain::Init stores it; null forgets it).
void SetDragMainWindow(HWND window);
// Installs the hook on that thread (the browser window's); false when it could not.
bool InstallDragHook(DWORD threadId);
// Removes the hook if there is one; any thread.
void RemoveDragHookIfAny();
