// Off-screen browsers through the exports: the engine's paints land in the bitmap the host paints,
// the parent window's input reaches the page, repaints are paced by the frame rate.
#include <gtest/gtest.h>
#include <map>
#include "HostSessionSupport.h"
#include "cef_testing.h"

namespace {

// Counts by message number what gets as far as the window's own procedure. The tests clear it
// again after `Open`, so start-up messages stay out of their counts, and a message that never came
// reads as 0.
std::map<UINT, int> g_parentMessages;

LRESULT CALLBACK PaintingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_parentMessages[message];
    if (message == WM_PAINT) {
        // BeginPaint validates the update region. Without it Windows would keep sending WM_PAINT
        // and the repaint counts below would mean nothing.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const RECT kView = {10, 20, 170, 140};  // 160 x 120

// The bitmap's pixel as ARGB, 0 without a bitmap.
Gdiplus::ARGB PixelAt(CefRefPtr<CCEF3Handler> client, int x, int y)
{
    Gdiplus::Color colour;
    Gdiplus::Bitmap* bitmap = client->LockOSRBitmap();
    // The pixel is read before the unlock, because the bitmap may be replaced afterwards. A point
    // outside the bitmap fails GetPixel and also gives 0, which no opaque pixel equals.
    bool read = bitmap && bitmap->GetPixel(x, y, &colour) == Gdiplus::Ok;
    client->UnLockOSRBitmap();
    return read ? colour.GetValue() : 0;
}

class Offscreen : public ::testing::Test {
protected:
    // Returns with the page painted white and the parent subclassed. Input sent before the
    // subclass is in place would go straight to PaintingParent and never reach the page.
    void Open(int fps)
    {
        g_parentMessages.clear();
        parent = CreateTestWindow(PaintingParent);
        client = session.Create(parent, kView, TitledPage("osr"), true, false, fps);
        ASSERT_TRUE(session.WaitForBrowser(client));
        ASSERT_TRUE(PumpUntil([&] { return PixelAt(client, 0, 0) == 0xFFFFFFFF; }));
        ASSERT_TRUE(PumpUntil([&] { return CCEF3Handler::OSRCEFProc == (WNDPROC)GetWindowLongPtrW(parent, GWLP_WNDPROC); }));
    }
    std::string HostCall(const std::string& call)
    {
        return "host " + std::to_string(client->GetBrowserId()) + ": " + call;
    }

    // What followed "modifiers " in each key event of that key code.
    std::vector<std::string> KeyEvents(int keyCode)
    {
        // The space after the code keeps 37 from matching 370, and the rest of the event is
        // returned whole, such as "0 system".
        std::string prefix = HostCall("SendKeyEvent type 0 code " + std::to_string(keyCode) + " modifiers ");
        std::vector<std::string> found;
        for (const std::string& event : CefTestEvents()) {
            if (event.compare(0, prefix.size(), prefix) == 0)
                found.push_back(event.substr(prefix.size()));
        }
        return found;
    }

    // Declared before `client`, so it is destroyed after it: the fixture's reference to the client
    // goes before the session ends.
    HostSession session;
    HWND parent = nullptr;
    CefRefPtr<CCEF3Handler> client;
};

TEST_F(Offscreen, PaintsLandInTheBitmapAndClicksAndKeysReachThePage)
{
    Open(0);
    Gdiplus::Bitmap* bitmap = client->LockOSRBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(160u, bitmap->GetWidth());
    EXPECT_EQ(120u, bitmap->GetHeight());
    client->UnLockOSRBitmap();

    // Client coordinates of the parent; the page sees them relative to the view.
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10 + 50, 20 + 40));
    SendMessageW(parent, WM_LBUTTONUP, 0, MAKELPARAM(10 + 50, 20 + 40));
    // The click at (60,60) less the view's origin (10,20) is (50,40) for the page. Its red mark
    // covers (53,43) but not (49,43), so an offset error would show.
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(client, 53, 43) == 0xFFFF0000; }));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(client, 49, 43));
    EXPECT_TRUE(HasEvent(HostCall("SendMouseClickEvent 50,40 modifiers 16 button 0 down count 1")));
    EXPECT_TRUE(HasEvent(HostCall("SendMouseClickEvent 50,40 modifiers 0 button 0 up count 1")));

    SendMessageW(parent, WM_KEYDOWN, 'A', 0x001E0001);
    // 'A' is 0x41, which the page paints into the corner pixel; the click's mark must survive that
    // repaint.
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(client, 0, 0) == 0xFF000041; }));
    EXPECT_EQ(0xFFFF0000u, PixelAt(client, 53, 43));
    SendMessageW(parent, WM_KEYDOWN, VK_LEFT, 0x004B0001);  // not extended: the key pad's arrow
    // Bit 24 of lParam marks an extended key and bit 29 a held Alt. 0x214B0001 has both, so this
    // is the separate arrow key: no key pad flag (512), but a system key.
    SendMessageW(parent, WM_SYSKEYDOWN, VK_LEFT, 0x214B0001);
    std::vector<std::string> keys = KeyEvents(37);
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ("512", keys[0]);
    EXPECT_EQ("0 system", keys[1]);
    SendMessageW(parent, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(HasEvent(HostCall("SendFocusEvent true")));
}

TEST_F(Offscreen, ASecondClickOnTheSamePointCountsTwoAndAMoveAwayStartsAgain)
{
    Open(0);
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    SendMessageW(parent, WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
    // One pixel beside the first click still counts as the same point. Nothing is pumped in
    // between, so the presses fall well within the double-click time.
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(31, 30));
    SendMessageW(parent, WM_LBUTTONUP, 0, MAKELPARAM(31, 30));
    EXPECT_TRUE(HasEvent(HostCall("SendMouseClickEvent 21,10 modifiers 16 button 0 down count 2")));
    SendMessageW(parent, WM_MOUSEMOVE, 0, MAKELPARAM(150, 130));
    SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 130));
    EXPECT_TRUE(HasEvent(HostCall("SendMouseClickEvent 140,110 modifiers 16 button 0 down count 1")));
    SendMessageW(parent, WM_LBUTTONUP, 0, MAKELPARAM(150, 130));
}

TEST_F(Offscreen, TheCursorOfThePageBecomesTheWindowsCursor)
{
    Open(0);
    SendMessageW(parent, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
    HCURSOR hand = LoadCursorW(nullptr, (LPCWSTR)IDC_HAND);
    // The cursor is set on the window class, and only after the engine has answered the move,
    // hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return (HCURSOR)GetClassLongPtrW(parent, GCLP_HCURSOR) == hand; }));
}

// Alt+F4 is translated for the page and handled by the window's own procedure once: one SC_CLOSE.
TEST_F(Offscreen, TranslatedMessagesGetTheDefaultProcessingOnce)
{
    Open(0);
    g_parentMessages.clear();
    SendMessageW(parent, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    // A fixed wait, since a surplus second message could not be waited for. Processing the key
    // twice would give counts of 2.
    PumpFor(200);
    EXPECT_EQ(1, g_parentMessages[WM_SYSKEYDOWN]);
    EXPECT_EQ(1, g_parentMessages[WM_SYSCOMMAND]);
}

TEST_F(Offscreen, FrameTimerRepaintsTheViewAtItsRate)
{
    Open(20);  // every 50 ms
    PumpFor(100);
    g_parentMessages.clear();
    PumpFor(1000);
    // About 20 paints are due in 1000 ms at 50 ms each. The bounds of 8 and 40 allow for late
    // timers and extra paints.
    EXPECT_LE(8, g_parentMessages[WM_PAINT]);
    EXPECT_GE(40, g_parentMessages[WM_PAINT]);
}

TEST_F(Offscreen, WithoutFrameRateOnlyPaintsRepaint)
{
    Open(0);
    PumpFor(100);
    g_parentMessages.clear();
    PumpFor(500);
    // One leftover paint is tolerated; a running timer would give more.
    EXPECT_GE(1, g_parentMessages[WM_PAINT]);
}

TEST_F(Offscreen, ResizeRecreatesTheBitmapAtTheNewSize)
{
    Open(0);
    client->SetCEFSize(RECT{0, 0, 200, 50});
    EXPECT_TRUE(PumpUntil([&] {
        Gdiplus::Bitmap* bitmap = client->LockOSRBitmap();
        bool resized = bitmap && bitmap->GetWidth() == 200 && bitmap->GetHeight() == 50;
        client->UnLockOSRBitmap();
        return resized;
    }));
    // The last pixel of the 200 x 50 view, so the paint must reach the new far corner.
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(client, 199, 49));
    // A paint already under way can take the new view before the posted WasResized has run.
    EXPECT_TRUE(PumpUntil([&] { return HasEvent(HostCall("WasResized")); }));
}
}
