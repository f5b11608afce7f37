// The message box, the about and feedback dialogs, the tutorial and the account pop-up.
#include <gtest/gtest.h>

#include <memory>

#include "AboutDlg.h"
#include "DlgHint.h"
#include "DlgTutorial.h"
#include "DlgUserInfo.h"
#include "LoadingDlg.h"
#include "WindowMessages.h"
#include "WindowTestSupport.h"

using UiLib::Testing::PostClick;
using UiLib::Testing::PumpMessages;

namespace {

constexpr DWORD kDialogStyle = 0x96CA0000;

HWND FindHint() { return FindWindowW(L"DlgHint", nullptr); }

}  // namespace

TEST(LayoutQueries, EveryConsoleWindowReadsItsLayoutFromTheSkinResource)
{
    RecordingOwner owner;
    // The common base class lets one loop put the same questions to dialogs of different types.
    struct Case {
        std::unique_ptr<IWindowBase> window;
        const wchar_t* file;
        const wchar_t* className;
    };
    Case cases[] = {
        {std::make_unique<DlgHint>(L"", L""), L"hint_main.xml", L"DlgHint"},
        {std::make_unique<CAboutDlg>(), L"About.xml", L"DUROROVURIDA_USERINFO_wnd"},
        {std::make_unique<CFeedBackDlg>(), L"feedback.xml", L"DUROROVURIDA_USERINFO_wnd"},
        {std::make_unique<DlgTutorial>(), L"tutorial.xml", L"DlgTutorial"},
        {std::make_unique<CLoadingDlg>(), L"Loading.xml", L"CLoadingDlg"},
    };
    for (Case& c : cases) {
        EXPECT_STREQ(L"skin", c.window->GetLayoutFolder());
        EXPECT_STREQ(c.file, c.window->GetLayoutFile());
        EXPECT_EQ(4, c.window->GetLayoutResourceType());
        EXPECT_EQ(1102, c.window->GetLayoutResourceId());
        EXPECT_STREQ(c.className, c.window->GetWindowClassName());
        // The layout really is in the resource: the window builds from it.
        EXPECT_NE(nullptr, c.window->Create(owner.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135)) << c.file;
    }
    // Kept out of the table because the pop-up deletes itself when its window is destroyed; a
    // unique_ptr would free it a second time.
    auto* userInfo = new DlgUserInfo(owner.hwnd());
    EXPECT_STREQ(L"userinfo.xml", userInfo->GetLayoutFile());
    ASSERT_NE(nullptr, userInfo->Create(owner.hwnd(), L"用户信息", kDialogStyle, 0, 0, 0, 135, 135));
    DestroyWindow(*userInfo);  // frees itself
}

TEST(ShowHint, ReturnsTwoForTheButtonAndThreeForTheCloseButton)
{
    struct Case {
        const wchar_t* button;
        int code;
    } cases[] = {{L"btnCancel", 2}, {L"btnClose", 3}};
    for (const Case& c : cases) {
        bool sawSetup = false;
        // ShowHint blocks until the box is answered, so the checks and the click run from a
        // callback set up before it. If the callback did not run, its checks would be skipped
        // without a word; sawSetup catches that.
        RunWhenWindowAppears(L"DlgHint", [&](HWND hint) {
            EXPECT_EQ(L"这是提示", ControlText(hint, L"HintText"));
            EXPECT_EQ(L"确定", ControlText(hint, L"btnCancel"));
            EXPECT_FALSE(UiLib::Testing::FindControl(hint, L"btnOK")->IsVisible());
            EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_TOPMOST);
            EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
            // ShowHint is called here without an owner window, so the box must have none.
            EXPECT_EQ(nullptr, GetWindow(hint, GW_OWNER));
            RECT rc;
            GetWindowRect(hint, &rc);
            EXPECT_EQ(380, rc.right - rc.left);
            EXPECT_EQ(188, rc.bottom - rc.top);
            sawSetup = true;
            PostClick(hint, c.button);
        });
        EXPECT_EQ(c.code, ShowHint(L"这是提示", L"提示")) << c.button;
        EXPECT_TRUE(sawSetup);
        EXPECT_EQ(nullptr, FindHint());
    }
}

TEST(ShowHint, ReturnAndEscapeLeaveTheBoxOpen)
{
    bool openAfterKeys = false;
    RunWhenWindowAppears(L"DlgHint", [&](HWND hint) {
        UiLib::Testing::PostKey(hint, VK_RETURN);
        UiLib::Testing::PostKey(hint, VK_ESCAPE);
        // The keys are only posted, so the look at the box comes 150 ms later, when they have been
        // handled. hint is captured by value because the outer callback has returned by then;
        // openAfterKeys still exists, as ShowHint has not returned.
        RunSoon([&, hint] {
            openAfterKeys = IsWindow(hint) && IsWindowVisible(hint);
            PostClick(hint, L"btnCancel");
        }, 150);
    });
    // 2 is the button's code, so it was the click, and neither of the keys, that ended the box.
    EXPECT_EQ(2, ShowHint(L"文字", L"提示"));
    EXPECT_TRUE(openAfterKeys);
}

TEST(AboutAndFeedback, ShowTheProductVersionOnlyWhereTheLayoutHasTheLabelAndCloseByButton)
{
    RecordingOwner owner;
    // CFeedBackDlg derives from CAboutDlg and brings a layout of its own without the productName
    // label. ControlText reports a control that is not there as "<missing>".
    struct Case {
        std::unique_ptr<CAboutDlg> dialog;
        const wchar_t* productName;
    } cases[] = {{std::make_unique<CAboutDlg>(), L"Tarvo2.1.8.8"}, {std::make_unique<CFeedBackDlg>(), L"<missing>"}};
    for (Case& c : cases) {
        ASSERT_NE(nullptr, c.dialog->Create(owner.hwnd(), L"", kDialogStyle, 0, 0, 0, 135, 135));
        EXPECT_EQ(c.productName, ControlText(*c.dialog, L"productName"));
        // The handle is copied so that it can be checked after the closing, whatever the dialog
        // object holds by then.
        HWND window = *c.dialog;
        RunSoon([window] { PostClick(window, L"btnClose"); });
        c.dialog->ShowModal();
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST(Tutorial, EachButtonAdvancesOnePageAndTheSeventhEndsIt)
{
    DlgTutorial tutorial;
    ASSERT_NE(nullptr, tutorial.Create(nullptr, L"Tarvo控制台", 0x96C80000, 0, 0, 0, 0, 0));
    auto* tab = dynamic_cast<UiLib::CTabLayoutUI*>(UiLib::Testing::FindControl(tutorial, L"tab"));
    ASSERT_NE(nullptr, tab);
    EXPECT_EQ(0, tab->GetCurSel());
    // The button's number is the page it leads to: btnNext1 goes from page 0 to page 1, and
    // btnNext6 reaches page 6, the last.
    for (int page = 1; page <= 6; ++page) {
        std::wstring button = L"btnNext" + std::to_wstring(page);
        ASSERT_TRUE(UiLib::Testing::Click(tutorial, button)) << page;
        EXPECT_EQ(page, tab->GetCurSel());
    }
    HWND window = tutorial;
    // The seventh button ends the dialog instead of turning a page, so its click has to arrive
    // inside the modal loop started below.
    RunSoon([window] { PostClick(window, L"btnNext7"); });
    EXPECT_EQ(0u, tutorial.ShowModal());
    EXPECT_FALSE(IsWindow(window));
}

namespace {

// The pop-up frees itself; tests keep only its window handle.
HWND CreateUserInfo(HWND mainWnd)
{
    auto* popup = new DlgUserInfo(mainWnd);
    return popup->Create(mainWnd, L"用户信息", kDialogStyle, 0, 0, 0, 135, 135);
}

}  // namespace

TEST(UserInfo, ButtonsCloseThePopupAndTellTheMainWindow)
{
    // toMain lists what the main window receives, in order. Closing the pop-up by its own button
    // tells it nothing, while logging out asks it to close.
    struct Case {
        const wchar_t* button;
        std::vector<UINT> toMain;
    } cases[] = {
        {L"btnClose", {}},
        {L"lblAbout", {WM_MAIN_SHOW_ABOUT}},
        {L"FeedBack", {WM_MAIN_SHOW_FEEDBACK}},
        {L"btnLogout", {WM_CLOSE}},
    };
    for (const Case& c : cases) {
        RecordingOwner main;
        HWND popup = CreateUserInfo(main.hwnd());
        ASSERT_NE(nullptr, popup);
        EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        ASSERT_TRUE(UiLib::Testing::Click(popup, c.button)) << c.button;
        PumpMessages(50);
        EXPECT_FALSE(IsWindow(popup)) << c.button;
        std::vector<UINT> toMain;
        // The whole sequence is compared, so a message too many fails the case just like a missing
        // one.
        for (const auto& seen : main.seen) {
            toMain.push_back(seen.message);
        }
        EXPECT_EQ(c.toMain, toMain) << c.button;
    }
}

namespace {

// Counts the destructor runs of PopupWithoutLayout; the test that uses it sets it back to 0 first.
int g_popupsGone = 0;

// Its layout is missing: the window goes again while it is being created.
class PopupWithoutLayout : public DlgUserInfo {
public:
    explicit PopupWithoutLayout(HWND mainWnd) : DlgUserInfo(mainWnd) {}
    ~PopupWithoutLayout() override { ++g_popupsGone; }
    const wchar_t* GetLayoutFile() const override { return L"missing.xml"; }
};

}  // namespace

TEST(UserInfo, AFailedCreationLeavesThePopupToItsCaller)
{
    RecordingOwner main;
    g_popupsGone = 0;
    // After a successful creation the pop-up frees itself with its window. After a failed one it
    // still belongs to the caller, because Create is a member function and goes on using the
    // object while the window disappears.
    auto* popup = new PopupWithoutLayout(main.hwnd());
    const HWND window = popup->Create(main.hwnd(), L"用户信息", kDialogStyle, 0, 0, 0, 135, 135);
    ASSERT_EQ(0, g_popupsGone) << "the pop-up freed itself while Create still used it";
    EXPECT_EQ(nullptr, window);
    delete popup;
    // One run in total: the delete above was the first and only release.
    EXPECT_EQ(1, g_popupsGone);
}

TEST(UserInfo, EscapeClosesAndReturnIsSwallowed)
{
    RecordingOwner main;
    HWND popup = CreateUserInfo(main.hwnd());
    // Return is tried first, while the window is still open, because Escape closes it.
    UiLib::Testing::PostKey(popup, VK_RETURN);
    PumpMessages(50);
    EXPECT_TRUE(IsWindow(popup));
    UiLib::Testing::PostKey(popup, VK_ESCAPE);
    PumpMessages(50);
    EXPECT_FALSE(IsWindow(popup));
}

namespace {

// What RecordRestart saw at its call. The test fills in main beforehand; the other fields are the
// result.
struct Restart {
    std::wstring exe;
    bool mainGoneFirst = false;
    HWND main = nullptr;
    int calls = 0;
};
Restart g_restart;

// Takes the place of the real starter, so that no second console is launched. It asks at the
// moment of the call whether the main window still exists, because afterwards the order could no
// longer be told.
void RecordRestart(const wchar_t* exePath)
{
    ++g_restart.calls;
    g_restart.exe = exePath;
    g_restart.mainGoneFirst = !IsWindow(g_restart.main);
}

}  // namespace

TEST(UserInfo, SwitchingAccountClosesTheMainWindowFirstThenStartsTheConsoleAgain)
{
    RecordingOwner main;
    main.destroyOnClose = true;  // the owner goes, and the pop-up with it, during the switch
    // Cleared before main is set, and both before the click, since RecordRestart reads main during
    // the switch.
    g_restart = Restart{};
    g_restart.main = main.hwnd();
    auto* popup = new DlgUserInfo(main.hwnd());
    popup->SetInstanceStarter(RecordRestart);
    HWND window = popup->Create(main.hwnd(), L"用户信息", kDialogStyle, 0, 0, 0, 135, 135);
    ASSERT_TRUE(UiLib::Testing::Click(window, L"btnLogCancel"));
    PumpMessages(100);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(main.hwnd()));
    ASSERT_FALSE(main.seen.empty());
    // Only the first message is pinned down; what follows it while the window goes does not matter
    // here.
    EXPECT_EQ(static_cast<UINT>(WM_CLOSE), main.seen.front().message);
    EXPECT_EQ(1, g_restart.calls);
    EXPECT_TRUE(g_restart.mainGoneFirst);
    // The switch starts the running program's own executable again, which here is the test program
    // itself.
    wchar_t self[2048] = {};
    GetModuleFileNameW(nullptr, self, 2048);
    EXPECT_EQ(self, g_restart.exe);
}

TEST(UserInfo, WatchedAreaIsThePopupAndTheStripUnderTheAccountButton)
{
    // With the main window at (100, 50) the strip covers x from 100 to 159 and y from 700 to 804:
    // 60 wide, from 650 below the top down to the bottom edge. As usual for a RECT, the right and
    // bottom edges are outside, so y = 805 no longer counts.
    RECT popup = {160, 500, 320, 700};
    RECT main = {100, 50, 1162, 805};
    struct Case {
        POINT cursor;
        bool inside;
    } cases[] = {
        {{200, 600}, true},    // over the pop-up
        {{130, 760}, true},    // the account button's strip of the main window
        {{100, 700}, true},    // its left edge, 650 below the top
        {{159, 720}, true},    // last pixel of the strip's width
        {{160, 699}, true},    // that is the pop-up again
        {{130, 699}, false},   // above the strip
        {{161, 720}, false},   // right of the strip, below the pop-up
        {{130, 805}, false},   // below the main window
        {{600, 300}, false},
    };
    for (const Case& c : cases) {
        // The cursor and both rectangles are passed in, so the edges can be tested without a
        // window or the real cursor.
        EXPECT_EQ(c.inside, DlgUserInfo::IsInWatchedArea(c.cursor, popup, main)) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST(UserInfo, TimerClosesThePopupOnceTheCursorIsOutside)
{
    RecordingOwner main;
    HWND popup = CreateUserInfo(main.hwnd());
    KillTimer(popup, 3);  // ticks come from the test only
    RECT rc;
    GetWindowRect(popup, &rc);
    SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // Sending runs the timer's handler at once; the pumping after it gives a wrong decision to
    // close the time to take effect.
    SendMessageW(popup, WM_TIMER, 3, 0);
    PumpMessages(30);
    EXPECT_TRUE(IsWindow(popup));
    // The cursor moves away in both directions. SetCursorPos keeps it on the screen, so where the
    // right side has no room, the vertical offset still takes it off the pop-up. A top of 300
    // gives y = 250; with a top of 80 there is too little room above, and it goes 50 below the
    // bottom.
    SetCursorPos(rc.right + 200, rc.top > 100 ? rc.top - 50 : rc.bottom + 50);
    SendMessageW(popup, WM_TIMER, 3, 0);
    PumpMessages(30);
    EXPECT_FALSE(IsWindow(popup));
}
