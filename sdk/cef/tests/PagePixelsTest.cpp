// What a windowed browser paints on the screen: the text of its page's blocks where they are laid
// out and nothing below them, repainted when a script changes the title.
#include <gtest/gtest.h>
#include <cstdint>
#include "PageSupport.h"
#include "cef_testing.h"

namespace {

// Pixels of the window's area, as shown on the screen, that are not white.
int PaintedPixels(HWND window, RECT area)
{
    RECT client;
    GetClientRect(window, &client);
    IntersectRect(&area, &area, &client);
    int width = client.right, height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    int count = 0;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x)
            count += (pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return count;
}

TEST(PagePixels, TextIsPaintedWhereItsBlocksAreAndFollowsTheTitle)
{
    LayerSession session;
    HWND parent = CreateParentWindow();
    CefWindowInfo info;
    info.SetAsChild(parent, RECT{0, 0, 600, 400});
    const std::string html = "<title>T</title><h1>Dashboard</h1><p>Some readable text</p>"
                             "<a href='x.html'>A link</a><button>Go</button>";
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, session.client.get(), DataPage(html), CefBrowserSettings(),
                                              nullptr));
    ASSERT_TRUE(PumpUntil([&] { return !session.client->Loads().empty(); }));
    ShowWindow(parent, SW_SHOW);
    HWND window = session.client->Browser()->GetHost()->GetWindowHandle();
    int id = session.BrowserId();
    RECT areas[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(CefTestBlockArea(id, i, areas[i]));

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(PumpUntil([&] { return PaintedPixels(window, areas[i]) > 20; })) << "block " << i;
    EXPECT_EQ(0, PaintedPixels(window, RECT{0, areas[4].bottom + 2, 600, 400}));

    RECT besideTitle = {areas[0].right + 4, areas[0].top, 600, areas[0].bottom};
    EXPECT_EQ(0, PaintedPixels(window, besideTitle));
    std::string result;
    ASSERT_TRUE(CefTestEvalInPage(id, "document.title = 'A much longer title that reaches further'", result));
    EXPECT_TRUE(PumpUntil([&] { return PaintedPixels(window, besideTitle) > 20; }));

    session.client->Browser()->GetHost()->CloseBrowser(false);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(parent); }));
    EXPECT_TRUE(session.client->WaitForClosed());
}
}
