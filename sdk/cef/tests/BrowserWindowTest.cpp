// A windowed browser: a child window of its parent on the UI thread, and the close road where the
// layer hands WM_CLOSE to the top-level window and the browser ends when its window goes.
#include <gtest/gtest.h>
#include <functional>
#include "LayerSupport.h"
#include "cef_testing.h"

namespace {

// Pumps this thread's messages (the parent window lives here) until the condition holds.
bool PumpUntil(const std::function<bool()>& condition)
{
    DWORD deadline = GetTickCount() + 10000;
    while (!condition()) {
        if (GetTickCount() > deadline)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

HWND CreateParentWindow()
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LayerTestParent";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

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
