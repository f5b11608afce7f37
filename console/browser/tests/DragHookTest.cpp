// Dragging the main window by the page's top strip: where a press starts a drag, how far a move
// takes the window, and that the work area's bottom edge ends it.
#include <gtest/gtest.h>

#include "DragHook.h"

namespace {

// At 800 pixels wide, this page puts the strip's right limit at x = 700 in the cases below.
const RECT kPage = {0, 0, 800, 600};
// A screen coordinate: with the origin used below, it lies at client y = 690.
constexpr LONG kWorkBottom = 740;

// Builds both positions from one client point, so they agree unless a test changes one afterwards.
DragSample At(UINT message, LONG x, LONG y)
{
    // The page's client origin sits at screen (100, 50).
    return {message, {x + 100, y + 50}, {x, y}, kPage, kWorkBottom};
}

}  // namespace

TEST(DragTracker, PressesInsideTheStripOnlyStartADrag)
{
    struct Case {
        LONG x, y;
        bool starts;
    };
    // The cases sit on both sides of each limit: x from 10 to 699 and y from 0 to 24 start a drag,
    // while 9, 700, 25 and -1 do not.
    for (const Case c : {Case{10, 0, true}, Case{699, 24, true}, Case{9, 0, false}, Case{700, 0, false},
                         Case{50, 25, false}, Case{50, -1, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        CDragTracker tracker;
        int dx = 0, dy = 0;
        EXPECT_EQ(c.starts ? CDragTracker::kCapture : CDragTracker::kNone,
                  tracker.OnMouse(At(WM_LBUTTONDOWN, c.x, c.y), true, dx, dy));
        EXPECT_EQ(c.starts, tracker.Dragging());
    }
    // The same kind of press inside the strip does nothing when the flag is false.
    CDragTracker unknownMain;
    int dx = 0, dy = 0;
    EXPECT_EQ(CDragTracker::kNone, unknownMain.OnMouse(At(WM_LBUTTONDOWN, 50, 5), false, dx, dy));
}

TEST(DragTracker, MovesByTheCursorsDeltaUntilReleased)
{
    CDragTracker tracker;
    int dx = 0, dy = 0;
    ASSERT_EQ(CDragTracker::kCapture, tracker.OnMouse(At(WM_LBUTTONDOWN, 50, 5), true, dx, dy));
    ASSERT_EQ(CDragTracker::kMove, tracker.OnMouse(At(WM_MOUSEMOVE, 40, 25), true, dx, dy));
    EXPECT_EQ(-10, dx);
    EXPECT_EQ(20, dy);
    // The delta counts from the previous move, not from the press: 43 - 40 = 3 and 20 - 25 = -5,
    // where the press would give -7 and 15.
    ASSERT_EQ(CDragTracker::kMove, tracker.OnMouse(At(WM_MOUSEMOVE, 43, 20), true, dx, dy));
    EXPECT_EQ(3, dx);
    EXPECT_EQ(-5, dy);
    EXPECT_EQ(CDragTracker::kRelease, tracker.OnMouse(At(WM_LBUTTONUP, 43, 20), true, dx, dy));
    EXPECT_EQ(CDragTracker::kNone, tracker.OnMouse(At(WM_MOUSEMOVE, 80, 80), true, dx, dy));
}

TEST(DragTracker, TheWorkAreasBottomEdgeEndsTheDrag)
{
    CDragTracker tracker;
    int dx = 0, dy = 0;
    ASSERT_EQ(CDragTracker::kCapture, tracker.OnMouse(At(WM_LBUTTONDOWN, 50, 5), true, dx, dy));
    DragSample nearBottom = At(WM_MOUSEMOVE, 50, 5);
    // Only the screen position changes, to 738: two pixels above the edge already ends the drag.
    nearBottom.screen.y = kWorkBottom - 2;
    EXPECT_EQ(CDragTracker::kRelease, tracker.OnMouse(nearBottom, true, dx, dy));
    EXPECT_FALSE(tracker.Dragging());
    EXPECT_EQ(CDragTracker::kNone, tracker.OnMouse(At(WM_MOUSEMOVE, 50, 9), true, dx, dy));
    DragSample noWorkArea = At(WM_LBUTTONDOWN, 50, 5);
    // A work area bottom of 0 refuses even a press inside the strip.
    noWorkArea.workBottom = 0;
    EXPECT_EQ(CDragTracker::kNone, tracker.OnMouse(noWorkArea, true, dx, dy));
}
