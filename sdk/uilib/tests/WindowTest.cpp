// Windows built from layouts: controls, notifications, message order, modal loops, keys, hit testing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <thread>

#include "TestWindow.h"

using namespace UiLib;
using UiLib::Testing::Click;
using UiLib::Testing::PumpMessages;

TEST(WindowFromLayout, BuildsEveryKnownElementWithItsClassAndSizesTheWindow)
{
    TestWindow window;
    ASSERT_NE(nullptr, window.CreateShown());
    struct Case {
        const wchar_t* name;
        const wchar_t* className;
    } cases[] = {
        {L"root", L"VerticalLayout"}, {L"captionBar", L"HorizontalLayout"}, {L"title", L"Label"},
        {L"btnClose", L"Button"},     {L"optA", L"Option"},                 {L"chk", L"Option"},
        {L"edt", L"Edit"},            {L"tab", L"TabLayout"},               {L"list", L"List"},
        {L"custom", L"Label"},  // made by the window's CreateControl
    };
    for (const Case& c : cases) {
        CControlUI* control = window.GetPaintManager().FindControl(c.name);
        ASSERT_NE(nullptr, control) << c.name;
        EXPECT_STREQ(c.className, control->GetClass()) << c.name;
    }
    for (const wchar_t* missing : {L"skipped", L"insideUnknown", L"nope", L""}) {
        EXPECT_EQ(nullptr, window.GetPaintManager().FindControl(missing)) << missing;
    }
    EXPECT_TRUE(window.titleFoundAtInit);
    EXPECT_EQ(L"标题", window.Find<CLabelUI>(L"title")->GetText());
    RECT rc;
    GetWindowRect(window, &rc);
    EXPECT_EQ(300, rc.right - rc.left);
    EXPECT_EQ(220, rc.bottom - rc.top);
    EXPECT_EQ(0, GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
}

TEST(WindowFromLayout, MissingLayoutFailsTheCreation)
{
    TestWindow window(L"missing.xml");
    EXPECT_EQ(nullptr, window.CreateShown());
}

TEST(Notifications, OptionsAndCheckBoxesNotifyTheClickBeforeTheyChange)
{
    TestWindow window;
    window.CreateShown();
    auto* optA = window.Find<COptionUI>(L"optA");
    auto* optB = window.Find<COptionUI>(L"optB");
    auto* chk = window.Find<COptionUI>(L"chk");
    ASSERT_TRUE(optA->IsSelected());

    ASSERT_TRUE(Click(window, L"optB"));
    ASSERT_FALSE(window.notifies.empty());
    EXPECT_EQ(L"click", window.notifies[0].type);
    EXPECT_EQ(L"optB", window.notifies[0].sender);
    EXPECT_FALSE(window.notifies[0].selectedAtNotify);
    EXPECT_TRUE(optB->IsSelected());
    EXPECT_FALSE(optA->IsSelected());

    ASSERT_TRUE(Click(window, L"optB"));  // a group option stays selected
    EXPECT_TRUE(optB->IsSelected());

    struct Step {
        bool before;
        bool after;
    } steps[] = {{false, true}, {true, false}, {false, true}};
    for (const Step& step : steps) {
        window.notifies.clear();
        ASSERT_TRUE(Click(window, L"chk"));
        ASSERT_FALSE(window.notifies.empty());
        EXPECT_EQ(L"click", window.notifies[0].type);
        EXPECT_EQ(step.before, window.notifies[0].selectedAtNotify);
        EXPECT_EQ(step.after, chk->IsSelected());
        EXPECT_EQ(L"selectchanged", window.notifies.back().type);
    }
}

TEST(Notifications, ButtonsClickOnlyWhenEnabledAndVisible)
{
    TestWindow window;
    window.CreateShown();
    ASSERT_TRUE(Click(window, L"btnClose"));
    ASSERT_EQ(1u, window.notifies.size());
    EXPECT_EQ(L"click", window.notifies[0].type);
    EXPECT_EQ(L"btnClose", window.notifies[0].sender);

    window.notifies.clear();
    window.Find<CButtonUI>(L"btnClose")->SetEnabled(false);
    ASSERT_TRUE(Click(window, L"btnClose"));
    EXPECT_TRUE(window.notifies.empty());

    window.Find<CButtonUI>(L"btnClose")->SetVisible(false);
    EXPECT_FALSE(Click(window, L"btnClose"));
}

TEST(MessageOrder, FilterFirstThenCustomHandlingUnlessTheFilterHandledIt)
{
    TestWindow window;
    window.CreateShown();
    window.watchedMessage = WM_TIMER;
    SetTimer(window, 3, 10, nullptr);
    PumpMessages(60);
    KillTimer(window, 3);
    ASSERT_GE(window.order.size(), 2u);
    EXPECT_EQ(L"filter", window.order[0]);
    EXPECT_EQ(L"custom", window.order[1]);
}

TEST(MessageOrder, AHandlerThatMarksTheMessageAndCallsTheBaseEndsItThere)
{
    // The library itself hit-tests the caption strip as HTCAPTION; a handler's mark keeps its 0.
    struct Case {
        bool filterHandles;
        bool customHandles;
        std::vector<std::wstring> order;
        LRESULT hit;
    } cases[] = {
        {false, false, {L"filter", L"custom"}, HTCAPTION},
        {true, false, {L"filter"}, 0},
        {false, true, {L"filter", L"custom"}, 0},
    };
    for (const Case& c : cases) {
        TestWindow window;
        window.CreateShown();
        window.GetPaintManager().EnsureLayout();
        window.watchedMessage = WM_NCHITTEST;
        window.filterHandles = c.filterHandles;
        window.customHandles = c.customHandles;
        POINT caption = {40, 15};
        ClientToScreen(window, &caption);
        EXPECT_EQ(c.hit, window.SendMessageW(WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)))
            << c.filterHandles << c.customHandles;
        EXPECT_EQ(c.order, window.order) << c.filterHandles << c.customHandles;
    }
}

namespace {

struct ModalScript {
    TestWindow* outer = nullptr;
    TestWindow* inner = nullptr;
    UINT innerCode = 0;
    bool ownerDisabledDuringInner = false;
    bool ownerEnabledAfterInner = false;
};
ModalScript g_script;

void CALLBACK ClickInner(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_script.ownerDisabledDuringInner = !IsWindowEnabled(*g_script.outer);
    UiLib::Testing::PostClick(*g_script.inner, L"btnClose");
}

void CALLBACK RunInner(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    TestWindow inner;
    inner.closeOnClick = L"btnClose";
    inner.closeCode = 7;
    inner.CreateShown(*g_script.outer);
    g_script.inner = &inner;
    SetTimer(nullptr, 0, 30, ClickInner);
    g_script.innerCode = inner.ShowModal();
    g_script.ownerEnabledAfterInner = IsWindowEnabled(*g_script.outer) != FALSE;
    g_script.outer->Close(5);
}

}  // namespace

TEST(ModalLoop, NestedLoopsEndWithTheirOwnWindowAndReturnTheirCodes)
{
    TestWindow outer;
    outer.CreateShown();
    g_script = ModalScript{};
    g_script.outer = &outer;
    SetTimer(nullptr, 0, 30, RunInner);
    EXPECT_EQ(5u, outer.ShowModal());
    EXPECT_EQ(7u, g_script.innerCode);
    EXPECT_TRUE(g_script.ownerDisabledDuringInner);
    EXPECT_TRUE(g_script.ownerEnabledAfterInner);
    EXPECT_FALSE(IsWindow(outer));
    EXPECT_EQ(nullptr, outer.GetHWND());
}

TEST(ModalLoop, AWindowClosedByAMessageSentFromAnotherThreadEndsItsLoopAtOnce)
{
    TestWindow window;
    window.CreateShown();
    PumpMessages(100);
    const HWND hwnd = window;
    const DWORD loopThread = GetCurrentThreadId();
    std::atomic<bool> ended{false};
    std::thread closer([hwnd, loopThread, &ended] {
        Sleep(200);
        SendMessageTimeoutW(hwnd, WM_CLOSE, 3, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
        // Wakes a loop that missed its window's end, so the test fails instead of hanging.
        for (int i = 0; i < 60 && !ended; ++i) {
            Sleep(50);
        }
        PostThreadMessageW(loopThread, WM_NULL, 0, 0);
    });
    const DWORD start = GetTickCount();
    EXPECT_EQ(3u, window.ShowModal());
    EXPECT_LT(GetTickCount() - start, 2000u);
    ended = true;
    closer.join();
}

TEST(WindowObject, AWindowCreationMessageSentToAStandingWindowLeavesItWithItsOwnObject)
{
    TestWindow window;
    window.CreateShown();
    // Any sender can pass a creation record naming an object of its own making.
    CREATESTRUCTW record = {};
    record.lpCreateParams = reinterpret_cast<void*>(0x12345678);
    SendMessageW(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(&window, CWindowWnd::FromHandle(window));
    window.Close(4);
    EXPECT_EQ(4u, window.ShowModal());
}

TEST(Keys, KeysFromAnEditReachTheFilterThenTheDefaultKeyHandlerOrTheEdit)
{
    struct Case {
        UINT key;
        bool filterTakes;  // the filter marks the key handled
        bool defaultCalled;
        const wchar_t* editText;
    } cases[] = {
        {VK_RETURN, false, true, L""}, {VK_ESCAPE, false, true, L""}, {VK_RETURN, true, false, L""},
        {'A', false, false, L"a"},     {'A', true, false, L""},
    };
    for (const Case& c : cases) {
        TestWindow window;
        window.CreateShown();
        window.watchedMessage = c.filterTakes ? WM_KEYDOWN : 0;
        window.filterHandles = c.filterTakes;
        auto* edit = window.Find<CEditUI>(L"edt");
        edit->SetFocus();
        UiLib::Testing::PostKey(edit->GetNativeWindow(), c.key);
        PumpMessages(30);
        EXPECT_EQ(std::vector<UINT>{c.key}, window.keysSeenByFilter) << c.key;
        EXPECT_EQ(c.defaultCalled, !window.defaultKeys.empty()) << c.key;
        EXPECT_EQ(c.editText, edit->GetText()) << c.key << c.filterTakes;
    }
}

TEST(HitTest, CaptionDragsExceptOverButtonsAndTheSizeBoxResizes)
{
    TestWindow window;
    window.CreateShown();
    window.GetPaintManager().EnsureLayout();
    auto hit = [&](POINT client) {
        ClientToScreen(window, &client);
        return window.SendMessageW(WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
    };
    const RECT& close = window.Find<CControlUI>(L"btnClose")->GetPos();
    struct Case {
        POINT at;
        LRESULT expected;
    } cases[] = {
        {{40, 15}, HTCAPTION},
        {{(close.left + close.right) / 2, (close.top + close.bottom) / 2}, HTCLIENT},
        {{100, 1}, HTTOP},
        {{100, 218}, HTBOTTOM},
        {{100, 120}, HTCLIENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, hit(c.at)) << c.at.x << "," << c.at.y;
    }
}

TEST(TabLayout, ShowsOnlyTheSelectedPage)
{
    TestWindow window;
    window.CreateShown();
    auto* tab = window.Find<CTabLayoutUI>(L"tab");
    EXPECT_EQ(0, tab->GetCurSel());
    EXPECT_TRUE(window.Find<CControlUI>(L"page0")->IsVisible());
    EXPECT_FALSE(window.Find<CControlUI>(L"page1")->IsVisible());
    EXPECT_TRUE(tab->SelectItem(1));
    EXPECT_EQ(1, tab->GetCurSel());
    EXPECT_FALSE(window.Find<CControlUI>(L"page0")->IsVisible());
    EXPECT_TRUE(window.Find<CControlUI>(L"page1")->IsVisible());
    EXPECT_FALSE(tab->SelectItem(2));
    EXPECT_EQ(1, tab->GetCurSel());
    // Pages inserted later stay hidden until selected.
    auto* page2 = new CLabelUI;
    auto* page3 = new CLabelUI;
    ASSERT_TRUE(tab->InsertItems(2, {page2, page3}));
    EXPECT_FALSE(page2->IsVisible());
    EXPECT_FALSE(page3->IsVisible());
    EXPECT_TRUE(window.Find<CControlUI>(L"page1")->IsVisible());
    EXPECT_TRUE(tab->SelectItem(3));
    EXPECT_TRUE(page3->IsVisible());
}

TEST(ToolTip, TheHoveredControlsTipIsTheOneToolOfTheWindow)
{
    TestWindow window;
    window.CreateShown();
    window.GetPaintManager().EnsureLayout();
    auto hover = [&](const wchar_t* name) {
        const RECT& rc = window.Find<CControlUI>(name)->GetPos();
        window.PostMessageW(WM_MOUSEMOVE, 0, MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
        PumpMessages(30);
    };
    auto tip = [&]() -> std::wstring {
        HWND tooltip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
        for (; tooltip; tooltip = FindWindowExW(nullptr, tooltip, TOOLTIPS_CLASSW, nullptr)) {
            if (GetWindow(tooltip, GW_OWNER) == window.GetHWND()) {
                break;
            }
        }
        if (!tooltip || SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0) == 0) {
            return L"";
        }
        wchar_t text[80] = {};
        TOOLINFOW info = {};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = window;
        info.uId = 1;
        info.lpszText = text;
        SendMessageW(tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
        return text;
    };
    hover(L"btnClose");
    EXPECT_EQ(L"关闭", tip());
    hover(L"page0");
    EXPECT_EQ(L"", tip());
}
