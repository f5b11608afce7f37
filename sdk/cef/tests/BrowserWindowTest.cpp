// A windowed browser: a child window of its parent on the UI thread, and the close road where the
// layer hands WM_CLOSE to the top-level window and the browser ends when its window goes.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "PageSupport.h"
#include "cef_testing.h"

namespace {

TEST(BrowserWindow, ChildWindowCoversTheAreaAndClosesWithItsTopLevelWindow)
{
    LayerSession session;
    HWND parent = CreateParentWindow();
    ASSERT_TRUE(parent);
    CefWindowInfo info;
    info.SetAsChild(parent, RECT{310, 0, 800, 500});
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, session.client.get(),
                                              "data:text/html,<title>Dashboard</title>", CefBrowserSettings(),
                                              nullptr));
    ASSERT_TRUE(PumpUntil([&] { return !session.client->Loads().empty(); }));
    HWND window = session.client->Browser()->GetHost()->GetWindowHandle();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(parent, GetParent(window));
    RECT area;
    GetWindowRect(window, &area);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    EXPECT_EQ(310, area.left);
    EXPECT_EQ(490, area.right - area.left);
    EXPECT_EQ(500, area.bottom - area.top);

    session.client->Browser()->GetHost()->CloseBrowser(false);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(parent); }));
    EXPECT_TRUE(session.client->WaitForClosed());
    // The parent's end destroys the child at once but leaves freeing it to the child's own (UI) thread.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}
}

namespace {

POINT Centre(const RECT& area)
{
    return POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

void Click(HWND window, POINT point)
{
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

void Wheel(HWND window, int notches)
{
    PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), 0);
}

RECT AreaOf(int browserId, int index)
{
    RECT area = {};
    EXPECT_TRUE(CefTestBlockArea(browserId, index, area)) << index;
    return area;
}

TEST(BrowserWindow, ClicksAndTheWheelActOnTheBlocksUnderThePointer)
{
    std::string html = "<title>Long</title><button onclick=\"console.log('pressed')\">Press</button>";
    for (int i = 0; i < 150; ++i)
        html += "<p>line " + std::to_string(i) + "</p>";
    html += "<a href=\"javascript:console.log('bottom')\">Bottom</a>";
    const int kBottom = 152;
    LayerSession session;
    HWND parent = CreateParentWindow();
    CefWindowInfo info;
    info.SetAsChild(parent, RECT{0, 0, 600, 400});
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, session.client.get(), DataPage(html), CefBrowserSettings(),
                                              nullptr));
    ASSERT_TRUE(PumpUntil([&] { return !session.client->Loads().empty(); }));
    HWND window = session.client->Browser()->GetHost()->GetWindowHandle();
    int id = session.BrowserId();

    // A click beside the button or on plain text does nothing; on the button it runs its onclick.
    // A click focuses the browser window, which the parent's thread (this one) takes part in: the
    // areas are read before and this thread pumps messages while clicks are under way.
    RECT button = AreaOf(id, 1), text = AreaOf(id, 2), line = AreaOf(id, 100);
    // The page's long data: address takes one line above it.
    EXPECT_LT(AreaOf(id, 0).top, 40);
    Click(window, POINT{button.right + 20, Centre(button).y});
    Click(window, Centre(text));
    Click(window, Centre(button));
    ASSERT_TRUE(WaitForEvent("console: pressed"));
    // Every click has been handled and what it ran in the page has run.
    ASSERT_TRUE(CefTestRunOn(TID_UI, [] {}));
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [] {}));
    std::vector<std::string> events = CefTestEvents();
    EXPECT_EQ(1, std::count(events.begin(), events.end(), std::string("console: pressed")));

    EXPECT_GT(AreaOf(id, kBottom).top, 400);
    Wheel(window, -1);
    ASSERT_TRUE(PumpUntil([&] { return AreaOf(id, 100).top < line.top; }));
    // Scrolled to the end, the last block shows at the bottom of the window and takes clicks.
    Wheel(window, -200);
    ASSERT_TRUE(PumpUntil([&] { return AreaOf(id, kBottom).bottom <= 400; }));
    EXPECT_GT(AreaOf(id, kBottom).bottom, 350);
    Click(window, Centre(AreaOf(id, kBottom)));
    ASSERT_TRUE(WaitForEvent("console: bottom"));
    Wheel(window, 200);
    ASSERT_TRUE(PumpUntil([&] { return AreaOf(id, 1).top == button.top; }));

    session.client->Browser()->GetHost()->CloseBrowser(false);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(parent); }));
    EXPECT_TRUE(session.client->WaitForClosed());
}
}
