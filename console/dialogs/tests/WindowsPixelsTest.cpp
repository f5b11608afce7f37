// Screenshots of the console's small windows on a real display: each one shows its texts and images.
#include <gtest/gtest.h>

#include "AboutDlg.h"
#include "DlgHint.h"
#include "DlgTutorial.h"
#include "DlgUserInfo.h"
#include "LoadingDlg.h"
#include "WindowTestSupport.h"

using UiLib::Testing::PngPixels;

namespace {

// Puts small windows on the real screen and judges them by counting pixels inside named controls.
// A test creates and shows a window, Screenshot captures it to a PNG and reads that file back, and
// Count looks up a control's rectangle and counts the pixels there that a colour test accepts.
// Visible texts and images are checked against lower bounds, not exact pictures, so small drawing
// differences do not matter, while a text that was not drawn fails.
constexpr DWORD kDialogStyle = 0x96CA0000;

// The three low bytes must each exceed 0xC0, so 0x00FFFFFF is light but 0x000000FF is not. The top
// byte is ignored.
bool IsLight(DWORD c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) > 0xC0; }
// Not the opposite of IsLight: 0x00A0A0A0 is neither light nor dark.
bool IsDark(DWORD c) { return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80; }

// Screenshot of the window as shown, saved under name for people to look at.
PngPixels Screenshot(HWND window, const std::wstring& name)
{
    UiLib::Testing::PumpMessages(300);
    PngPixels png;
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function has
    // to return one.
    EXPECT_TRUE(UiLib::Testing::CaptureScreenToPng(window, name));
    EXPECT_TRUE(UiLib::Testing::LoadPng(name, png));
    return png;
}

// Pixels of the given kind inside a control: text shows as a good number of them.
int Count(const PngPixels& png, HWND window, const wchar_t* control, bool (*kind)(DWORD))
{
    return UiLib::Testing::CountPixels(png, UiLib::Testing::FindControl(window, control)->GetPos(), kind);
}

}  // namespace

TEST(Screenshots, LoadingWindowShowsItsTextAnimationAndFailure)
{
    RecordingOwner owner;
    CLoadingDlg loading;
    LoadingRetryData request = {"x", 1};
    loading.Configure(1, reinterpret_cast<LPARAM>(&request), owner.hwnd());
    ASSERT_NE(nullptr, loading.Create(owner.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135));
    loading.ShowWindow();
    PngPixels png = Screenshot(loading, L"loading-window.png");
    EXPECT_GT(Count(png, loading, L"lblAbout", IsLight), 60);
    EXPECT_GT(Count(png, loading, L"imageProcess", IsLight), 20);  // the bright dot of the frame
    EXPECT_EQ(0, Count(png, loading, L"btnRetry", IsLight));       // hidden: no room, no pixels

    // Ticks are sent by hand, so 51 of them pass without waiting for the real timer.
    for (int i = 0; i < 51; ++i) {
        loading.SendMessageW(WM_TIMER, 3);
    }
    png = Screenshot(loading, L"loading-window-retry.png");
    EXPECT_GT(Count(png, loading, L"lblAbout", IsLight), 60);
    EXPECT_GT(Count(png, loading, L"btnRetry", IsLight), 20);  // "重试" on the button
}

TEST(Screenshots, HintShowsItsTextAndButton)
{
    bool checked = false;
    // Set up before ShowHint is called, because the click that ends the hint comes from this
    // callback.
    RunWhenWindowAppears(L"DlgHint", [&](HWND hint) {
        PngPixels png = Screenshot(hint, L"hint-window.png");
        EXPECT_GT(Count(png, hint, L"HintText", IsDark), 60);
        EXPECT_GT(Count(png, hint, L"btnCancel", IsLight), 20);
        // Low byte high and third byte low: 0x000000FF counts, white does not.
        EXPECT_GT(Count(png, hint, L"HintTextIco", [](DWORD c) { return (c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x80; }), 200);
        checked = true;
        UiLib::Testing::PostClick(hint, L"btnCancel");
    });
    EXPECT_EQ(2, ShowHint(L"加载scansign.dll失败!", L"提示"));
    // Proves that the expectations inside the callback were reached.
    EXPECT_TRUE(checked);
}

TEST(Screenshots, AboutTutorialAndAccountPopupShowTheirTexts)
{
    RecordingOwner owner;
    CAboutDlg about;
    ASSERT_NE(nullptr, about.Create(owner.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135));
    about.ShowWindow();
    PngPixels png = Screenshot(about, L"about-window.png");
    EXPECT_GT(Count(png, about, L"productName", IsDark), 40);
    // Also accepts middle tones, which IsDark would miss.
    EXPECT_GT(Count(png, about, L"CopyRightText", [](DWORD c) { return !IsLight(c); }), 40);
    about.Close(0);

    DlgTutorial tutorial;
    ASSERT_NE(nullptr, tutorial.Create(nullptr, L"Tarvo控制台", 0x96C80000, 0, 0, 0, 0, 0));
    tutorial.ShowWindow();
    png = Screenshot(tutorial, L"tutorial-window.png");
    EXPECT_GT(Count(png, tutorial, L"btnNext1", IsDark), 20);
    tutorial.Close(0);

    auto* popup = new DlgUserInfo(owner.hwnd());
    HWND window = popup->Create(owner.hwnd(), L"用户信息", kDialogStyle, 0, 0, 0, 135, 135);
    popup->GetAccountLabel()->SetText(L"13800000000");
    popup->ShowWindow();
    RECT rc;
    GetWindowRect(window, &rc);
    SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);  // keeps the pop-up open
    png = Screenshot(window, L"account-popup.png");
    EXPECT_GT(Count(png, window, L"lblUID", IsDark), 40);
    EXPECT_GT(Count(png, window, L"btnLogCancel", IsDark), 20);
    DestroyWindow(window);
}
