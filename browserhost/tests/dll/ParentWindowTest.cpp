// The parent window's subclass through the exports: installed once for all browsers of a window,
// removed with the last, and the parent's messages acted on (close, minimise, move, focus, erase).
#include <gtest/gtest.h>
#include <map>
#include "HostSessionSupport.h"
#include "cef_testing.h"

namespace {

// What reached the parent window's own procedure.
std::map<UINT, int> g_ownProcedureMessages;

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_ownProcedureMessages[message];
    return DefWindowProcW(window, message, wParam, lParam);
}

WNDPROC CurrentProcedure(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

std::string HostCall(CefRefPtr<CCEF3Handler> client, const std::string& call)
{
    return "host " + std::to_string(client->GetBrowserId()) + ": " + call;
}

TEST(ParentWindow, TwoBrowsersShareOneSubclassRemovedWithTheLast)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> first = session.Create(parent, RECT{0, 0, 300, 200}, TitledPage("a"));
    CefRefPtr<CCEF3Handler> second = session.Create(parent, RECT{300, 0, 600, 200}, TitledPage("b"));
    ASSERT_TRUE(session.WaitForBrowser(first) && session.WaitForBrowser(second));
    ASSERT_TRUE(PumpUntil([&] { return CurrentProcedure(parent) == &CCEF3Handler::OSRCEFProc; }));

    first->DealOSRInputMsg(nullptr, false);
    EXPECT_EQ(&CCEF3Handler::OSRCEFProc, CurrentProcedure(parent));
    second->DealOSRInputMsg(nullptr, false);
    EXPECT_EQ(&CountingProcedure, CurrentProcedure(parent));
}

// A later subclass of someone else keeps ours in its chain: ours stays installed under it and the
// window's own procedure is still reached through it.
LRESULT CALLBACK LaterSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC g_beforeLaterSubclass = nullptr;

LRESULT CALLBACK LaterSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(g_beforeLaterSubclass, window, message, wParam, lParam);
}

TEST(ParentWindow, ProcedureIsRestoredOnlyWhileOursIsInstalled)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{0, 0, 300, 200}, TitledPage("a"));
    ASSERT_TRUE(session.WaitForBrowser(client));
    ASSERT_TRUE(PumpUntil([&] { return CurrentProcedure(parent) == &CCEF3Handler::OSRCEFProc; }));
    g_beforeLaterSubclass = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterSubclass)));

    client->DealOSRInputMsg(nullptr, false);
    EXPECT_EQ(&LaterSubclass, CurrentProcedure(parent));
    g_ownProcedureMessages.clear();
    SendMessageW(parent, WM_USER + 5, 0, 0);
    EXPECT_EQ(1, g_ownProcedureMessages[WM_USER + 5]);
    SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beforeLaterSubclass));
}

TEST(ParentWindow, UnknownWindowGetsTheDefaultProcedure)
{
    HWND window = CreateTestWindow();
    EXPECT_EQ(TRUE, CCEF3Handler::OSRCEFProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"plain")));
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    EXPECT_STREQ(L"plain", text);
    DestroyWindow(window);
}

TEST(ParentWindow, MinimiseHidesTheBrowserAndRestoreShowsItAtItsSize)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{10, 10, 410, 310}, TitledPage("a"));
    ASSERT_TRUE(session.WaitForBrowser(client));
    HWND window = client->GetBrowser()->GetHost()->GetWindowHandle();
    auto size = [&] {
        RECT area;
        GetWindowRect(window, &area);
        return std::make_pair((int)(area.right - area.left), (int)(area.bottom - area.top));
    };
    ASSERT_TRUE(PumpUntil([&] { return CurrentProcedure(parent) == &CCEF3Handler::OSRCEFProc; }));

    SendMessageW(parent, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(window) && size() == std::make_pair(0, 0); }));
    SendMessageW(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) && size() == std::make_pair(400, 300); }));
}

// A browser whose creation takes a while, once its parent is subclassed and before it exists.
CefRefPtr<CCEF3Handler> CreateSlowly(HostSession& session, HWND parent)
{
    CefTestSetCreationDelay(300);
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{0, 0, 300, 200}, TitledPage("a"));
    if (!PumpUntil([&] { return CurrentProcedure(parent) == &CCEF3Handler::OSRCEFProc; }) || client->GetBrowser())
        return nullptr;
    g_ownProcedureMessages.clear();
    return client;
}

TEST(ParentWindow, MovesAndFocusReachTheBrowserAndErasingIsSuppressedWhileItExists)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> client = CreateSlowly(session, parent);
    ASSERT_TRUE(client);
    SendMessageW(parent, WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(1, g_ownProcedureMessages[WM_ERASEBKGND]);  // no browser yet

    ASSERT_TRUE(session.WaitForBrowser(client));
    SendMessageW(parent, WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(1, g_ownProcedureMessages[WM_ERASEBKGND]);
    SendMessageW(parent, WM_MOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(HasEvent(HostCall(client, "NotifyMoveOrResizeStarted")));
    EXPECT_EQ(1, g_ownProcedureMessages[WM_MOVE]);
    SendMessageW(parent, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return HasEvent(HostCall(client, "SetFocus true")); }));
}

// The parent's WM_CLOSE closes the browser first and is swallowed; the engine's own WM_CLOSE that
// follows reaches the window's procedure once, and the window goes.
TEST(ParentWindow, CloseOfTheParentClosesTheBrowserFirst)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> client = session.Create(parent, RECT{0, 0, 300, 200}, TitledPage("a"));
    ASSERT_TRUE(session.WaitForBrowser(client));
    ASSERT_TRUE(PumpUntil([&] { return CurrentProcedure(parent) == &CCEF3Handler::OSRCEFProc; }));
    int browserId = client->GetBrowserId();
    g_ownProcedureMessages.clear();
    SendMessageW(parent, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, g_ownProcedureMessages[WM_CLOSE]);
    EXPECT_EQ(&CountingProcedure, CurrentProcedure(parent));
    EXPECT_TRUE(HasEvent("host " + std::to_string(browserId) + ": CloseBrowser false"));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(parent); }));
    EXPECT_EQ(1, g_ownProcedureMessages[WM_CLOSE]);
    EXPECT_TRUE(session.WaitForAllClosed());
    EXPECT_TRUE(client->IsClosing());
}

// A close that comes while the browser is still being created has nothing to wait for: the window
// closes at once instead of waiting for an engine close that never comes.
TEST(ParentWindow, CloseBeforeTheBrowserExistsClosesTheParent)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> client = CreateSlowly(session, parent);
    ASSERT_TRUE(client);
    SendMessageW(parent, WM_CLOSE, 0, 0);
    EXPECT_EQ(1, g_ownProcedureMessages[WM_CLOSE]);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_TRUE(session.WaitForAllClosed());  // the browser created after its parent went closes
}

// A parent destroyed without WM_CLOSE takes its subclass entry along, and with it the entry's hold
// on the client: the client goes once nothing else holds it.
TEST(ParentWindow, AParentDestroyedWithoutCloseLeavesNoEntry)
{
    HostSession session;
    HWND parent = CreateTestWindow(CountingProcedure);
    CefRefPtr<CCEF3Handler> client = CCEF3Manager::CreateBrowser(parent, RECT{0, 0, 300, 200}, TitledPage("a"), false,
                                                                 true, 0);
    ASSERT_TRUE(session.WaitForBrowser(client));
    ASSERT_TRUE(PumpUntil([&] { return CurrentProcedure(parent) == &CCEF3Handler::OSRCEFProc; }));
    g_ownProcedureMessages.clear();
    DestroyWindow(parent);
    EXPECT_EQ(0, g_ownProcedureMessages[WM_CLOSE]);
    EXPECT_EQ(1, g_ownProcedureMessages[WM_NCDESTROY]) << "the window's own procedure still ends it";
    ASSERT_TRUE(PumpUntil([&] { return !client->GetBrowser(); }));
    EXPECT_TRUE(PumpUntil([&] { return client->HasOneRef(); })) << "something still holds the client";
}
}
