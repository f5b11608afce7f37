// The main window on a real display with a filled list: its texts, icons and colours show.
#include <gtest/gtest.h>

#include <algorithm>

#include "MainWindowSupport.h"

using UiLib::Testing::CountPixels;
using UiLib::Testing::PngPixels;

namespace {

bool IsDark(DWORD c) { return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80; }
bool IsGrey(DWORD c)
{
    int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 0x60 && r < 0xC0 && std::abs(r - g) < 16 && std::abs(g - b) < 16;
}

}  // namespace

TEST(MainWindowScreenshot, AFilledListShowsItsNamesAndInfoTexts)
{
    MainWindowUnderTest main;
    // The service's texts are UTF-8.
    main.LoadGroups(GroupJson({{u8"城东网吧:1", {u8"1001:星际网咖:1", u8"1002:极速网吧:1", u8"1003:蓝海网咖:0"}},
                               {u8"城西网吧:2", {u8"2001:光速电竞:1"}}}));
    main.window.ShowWindow();
    UiLib::Testing::PumpMessages(400);
    PngPixels png;
    ASSERT_TRUE(UiLib::Testing::CaptureScreenToPng(main.hwnd(), L"main-window.png"));
    ASSERT_TRUE(UiLib::Testing::LoadPng(L"main-window.png", png));
    EXPECT_EQ(1062, png.width);
    EXPECT_EQ(755, png.height);

    NetbarServerList* all = main.List(L"allList");
    ASSERT_EQ(7, all->GetCount());  // two entries, group 1 with three rows, group 2 folded
    for (int i = 0; i < all->GetCount(); ++i) {
        auto* row = static_cast<UiLib::CContainerUI*>(all->GetItemAt(i));
        for (const wchar_t* label : {L"lblName", L"NetBarItemNameInfo"}) {
            if (UiLib::CControlUI* text = row->FindSubControl(label)) {
                EXPECT_GT(CountPixels(png, text->GetPos(), IsDark), 40) << i;
            }
        }
        if (UiLib::CControlUI* info = row->FindSubControl(L"lblInfo")) {
            EXPECT_GT(CountPixels(png, info->GetPos(), IsGrey), 20) << i;
        }
        if (UiLib::CControlUI* icon = row->FindSubControl(L"lblPCPrimary")) {
            EXPECT_GT(CountPixels(png, icon->GetPos(), [](DWORD c) { return (c & 0xFFFFFF) != 0xFFFFFF; }), 100) << i;
        }
    }
    // The left bar is dark and the refresh button shows its text.
    EXPECT_GT(CountPixels(png, RECT{0, 300, 60, 400}, IsDark), 5000);
    const RECT& refresh = UiLib::Testing::FindControl(main.hwnd(), L"btnAddNetBarGroup")->GetPos();
    EXPECT_GT(CountPixels(png, refresh, [](DWORD c) { return (c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x80; }), 40);
}
