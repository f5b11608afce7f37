// What a window shows on a real display: colours, images and text of its layout.
#include <gtest/gtest.h>

#include "TestWindow.h"

using namespace UiLib;
using UiLib::Testing::CountPixels;
using UiLib::Testing::PngPixels;

TEST(Render, ScreenShowsBackgroundsImagesAndText)
{
    TestWindow window;
    ASSERT_NE(nullptr, window.CreateShown());
    UiLib::Testing::PumpMessages(300);
    const std::wstring shot = L"uilib-form-screen.png";
    const std::wstring render = L"uilib-form-render.png";
    ASSERT_TRUE(UiLib::Testing::CaptureScreenToPng(window, shot));
    ASSERT_TRUE(UiLib::Testing::RenderToPng(window, render));
    for (const std::wstring& file : {shot, render}) {
        PngPixels png;
        ASSERT_TRUE(UiLib::Testing::LoadPng(file, png));
        ASSERT_EQ(300, png.width);
        EXPECT_EQ(0xFF2F323Au, png.At(150, 3) | 0xFF000000) << "caption bar";
        const RECT& close = window.Find<CControlUI>(L"btnClose")->GetPos();
        EXPECT_EQ(0xFFFF0000u, png.At((close.left + close.right) / 2, (close.top + close.bottom) / 2) | 0xFF000000);
        // The white title text on the dark caption bar.
        const RECT& title = window.Find<CControlUI>(L"title")->GetPos();
        EXPECT_GT(CountPixels(png, title, [](DWORD c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0; }), 20);
        // The selected tab page shows its text; the hidden one takes no room.
        const RECT& page = window.Find<CControlUI>(L"page0")->GetPos();
        EXPECT_GT(CountPixels(png, page, [](DWORD c) { return (c & 0xFF) < 0x80; }), 20);
    }
}
