// The main window: its start, its message table driven through real window messages, the refresh
// gate, the pending gate session on timer 2 and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

#include "LumoJSEvent.h"
#include "MainWindowSupport.h"
#include "NetbarRowColours.h"
#include "NetbarServerItem.h"
#include "OwnedMessage.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;

namespace {

bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

bool IsTopmost(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Posts a heap copy as the workers do and runs the window until it has taken it over.
template <typename T>
LRESULT PostCopy(HWND window, UINT message, WPARAM wParam, T value)
{
    const bool posted = PostOwnedCopy(window, message, wParam, std::move(value));
    PumpMessages(20);
    return posted ? 0 : 1;
}

// About 3 KB of stack went to each loop run inside another: 680 of them overflowed it.
constexpr size_t kNestedLoopStackBound = 128 * 1024;
const wchar_t kSmallDialogClass[] = L"DUROROVURIDA_USERINFO_wnd";

// Pumps until `done` and none of the thread's windows of these classes stands.
bool PumpUntilDoneAndClosed(const bool& done, std::initializer_list<const wchar_t*> classes, DWORD ms)
{
    return UiLib::Testing::PumpUntil(
        [&] {
            return done && std::none_of(classes.begin(), classes.end(),
                                        [](const wchar_t* name) { return CountThreadWindows(name) > 0; });
        },
        ms);
}

}  // namespace

TEST(MainWindowStart, InitAndTheStartTimerRunTheirStepsInOrder)
{
    MainWindowUnderTest main;
    ASSERT_TRUE(IsWindow(main.hwnd()));
    wchar_t text[64] = {};
    GetWindowTextW(main.hwnd(), text, 64);
    EXPECT_STREQ(L"Tarvo控制台", text);
    GetClassNameW(main.hwnd(), text, 64);
    EXPECT_STREQ(L"DlgMain", text);
    EXPECT_EQ(main.hwnd(), FindWindowW(L"DlgMain", L"Tarvo控制台"));

    const std::vector<std::string> order = {"GateTicker", "DailyRestartThread", "TokenKeepAliveThread",
                                            "RefreshThread", "OpenDashboardThread", "GateReceiver", "JsCommandThread",
                                            "StatisticsSenderThread", "ActivityReportThread",
                                            "VersionReportThread", "UpdateThread"};
    EXPECT_EQ(order, main.environment.started);
    // The first refresh needs no click; the window was topmost only while it started.
    EXPECT_TRUE(IsSet(main.window.GetRefreshEvent()));
    EXPECT_FALSE(IsTopmost(main.hwnd()));
    ASSERT_EQ(1u, main.window.GetGroups().size());
    EXPECT_EQ(FunctionGroupId, main.window.GetGroups()[0].id);
    EXPECT_EQ(0, main.Tabs()->GetCurSel());
    EXPECT_TRUE(UiLib::Testing::FindControl(main.hwnd(), L"optAllNetbarFlag")->IsVisible());
    EXPECT_FALSE(UiLib::Testing::FindControl(main.hwnd(), L"optHistoryFlag")->IsVisible());
    EXPECT_EQ(NetbarServerList::kAllList, main.List(L"allList")->GetKind());
    EXPECT_EQ(NetbarServerList::kHistoryList, main.List(L"historyList")->GetKind());
    EXPECT_EQ(NetbarServerList::kSearchList, main.List(L"searchList")->GetKind());
    // Timer 1 ran once only.
    PumpMessages(60);
    EXPECT_EQ(order.size(), main.environment.started.size());
}

TEST(MainWindowMessages, TableThroughRealMessages)
{
    MainWindowUnderTest main;
    main.LoadGroups(GroupJson({{"A:11", {"1101:a1:1", "1102:a2:1", "1103:a3:0"}}}));
    NetbarServerList* all = main.List(L"allList");
    const std::vector<std::wstring> filled = RowTexts(all, RowMarks::kNone);
    ASSERT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:11", L"WID:1101", L"WID:1102", L"WID:1103"}),
              filled);

    struct Case {
        const char* what;
        std::function<LRESULT()> send;
        std::function<void()> check;
    };
    RECT before = {};
    std::vector<std::string> workersBefore;
    const Case cases[] = {
        {"move by dx 3, dy -2",
         [&] {
             GetWindowRect(main.hwnd(), &before);
             return SendMessageW(main.hwnd(), WM_MAIN_MOVE, 0, MAKELPARAM(3, -2));
         },
         [&] {
             RECT after;
             GetWindowRect(main.hwnd(), &after);
             EXPECT_EQ(before.left + 3, after.left);
             EXPECT_EQ(before.top - 2, after.top);
             EXPECT_EQ(before.right - before.left, after.right - after.left);
             EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
         }},
        {"groups ready with wParam 0 does nothing",
         [&] {
             all->RemoveAll();
             return SendMessageW(main.hwnd(), WM_MAIN_GROUPS_READY, 0, 0);
         },
         [&] { EXPECT_EQ(0, all->GetCount()); }},
        {"groups ready with wParam 1 fills the list",
         [&] { return SendMessageW(main.hwnd(), WM_MAIN_GROUPS_READY, 1, 0); },
         [&] { EXPECT_EQ(filled, RowTexts(all, RowMarks::kNone)); }},
        {"groups loaded with null keeps the list",
         [&] { return SendMessageW(main.hwnd(), WM_MAIN_GROUPS_LOADED, 0, 0); },
         [&] {
             EXPECT_EQ(filled, RowTexts(all, RowMarks::kNone));
             EXPECT_EQ(2u, main.window.GetGroups().size());
         }},
        {"abnormal netbars are kept",
         [&] {
             return PostCopy(main.hwnd(), WM_MAIN_ABNORMAL_NETBARS, 0, std::string(R"({"data":[{"gid":"1101"}]})"));
         },
         [&] { EXPECT_EQ(std::vector<std::string>{"1101"}, main.window.GetAbnormalGids()); }},
        {"pending counts reach the function entries",
         [&] {
             PendingCounts counts;
             counts.red = 2;
             counts.all = 5;
             counts.num = 3;
             return PostCopy(main.hwnd(), WM_MAIN_PENDING_COUNTS, 0, counts);
         },
         [&] {
             std::vector<std::wstring> texts = RowTexts(all, RowMarks::kNone);
             EXPECT_EQ(L"报警数据3条", texts[0]);
             EXPECT_EQ(L"2/5", texts[1]);
         }},
        {"pending counts without a record keep the entries",
         [&] { return SendMessageW(main.hwnd(), WM_MAIN_PENDING_COUNTS, 0, 0); },
         [&] {
             std::vector<std::wstring> texts = RowTexts(all, RowMarks::kNone);
             EXPECT_EQ(L"报警数据3条", texts[0]);
             EXPECT_EQ(L"2/5", texts[1]);
         }},
        {"list mode 1 marks the monitoring entry",
         [&] { return SendMessageW(main.hwnd(), WM_MAIN_LIST_MODE, 1, 0); },
         [&] { EXPECT_TRUE(static_cast<NetbarServerItem*>(all->GetItemAt(1))->IsHighlighted()); }},
        {"list mode 0 marks the all-netbars entry",
         [&] { return SendMessageW(main.hwnd(), WM_MAIN_LIST_MODE, 0, 0); },
         [&] { EXPECT_TRUE(static_cast<NetbarServerItem*>(all->GetItemAt(0))->IsHighlighted()); }},
        {"list mode with a gid keeps it to locate",
         [&] { return SendLentPointer(main.hwnd(), WM_MAIN_LIST_MODE, 0, "1102"); },
         [&] { EXPECT_EQ("1102", all->GetLocateText()); }},
        {"dashboard wakes the refresh worker",
         [&] {
             WaitForSingleObject(main.window.GetRefreshEvent(), 0);
             return SendMessageW(main.hwnd(), WM_MAIN_SHOW_DASHBOARD, 0, 0);
         },
         [&] { EXPECT_TRUE(IsSet(main.window.GetRefreshEvent())); }},
        {"history report starts one",
         [&] {
             SendLentPointer(main.hwnd(), WM_MAIN_ADD_HISTORY, 0, "1101");
             workersBefore = main.environment.started;
             return SendMessageW(main.hwnd(), WM_MAIN_REPORT_HISTORY, 0, 0);
         },
         [&] {
             workersBefore.push_back("ReportHistoryThread");
             EXPECT_EQ(workersBefore, main.environment.started);
         }},
        {"remote code result does nothing",
         [&] {
             workersBefore = main.environment.started;
             return SendMessageW(main.hwnd(), WM_MAIN_REMOTE_CODE_RESULT, 1, 0);
         },
         [&] {
             EXPECT_EQ(workersBefore, main.environment.started);
             EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
             EXPECT_TRUE(main.window.GetQueuedStatistics().empty());
         }},
        {"a page call is taken over",
         [&] {
             std::vector<VARIANT> calls(1);
             calls.front().vt = VT_BSTR;
             calls.front().bstrVal = SysAllocString(L"FrameCommand");
             return PostCopy(main.hwnd(), WM_MAIN_JS_CALL, 7, std::move(calls));
         },
         [&] {
             EXPECT_TRUE(main.window.RunNextPageCall()) << "queued for the JS command thread";
             EXPECT_FALSE(main.window.RunNextPageCall());
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, c.send()) << c.what;
        c.check();
    }
    // The located gid is searched once the groups are reloaded: its row carries the highlight.
    main.LoadGroups(GroupJson({{"A:11", {"1101:a1:1", "1102:a2:1"}}}));
    PumpMessages(200);
    NetbarServerItem* located = nullptr;
    for (int i = 0; i < all->GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(all->GetItemAt(i));
        if (row && row->GetGid() == "1102") {
            located = row;
        }
    }
    ASSERT_NE(nullptr, located);
    EXPECT_TRUE(located->IsHighlighted());
    EXPECT_TRUE(all->GetLocateText().empty());
}

TEST(MainWindowMessages, GroupsLoadedWithNullReRunsThePendingSearchWithoutARebuild)
{
    MainWindowUnderTest main;
    // The third group stands collapsed.
    main.LoadGroups(GroupJson({{"A:11", {"1101:a1:1"}}, {"B:12", {"1201:b1:1", "1202:b2:1"}}}));
    NetbarServerList* all = main.List(L"allList");
    ASSERT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:11", L"WID:1101", L"G:12"}),
              RowTexts(all, RowMarks::kNone));
    const int64_t firstRowKey = static_cast<NetbarServerItem*>(all->GetItemAt(3))->GetOrderKey();
    ASSERT_EQ(0, SendLentPointer(main.hwnd(), WM_MAIN_LIST_MODE, 0, "1202"));

    PostMessageW(main.hwnd(), WM_MAIN_GROUPS_LOADED, 0, 0);
    PumpMessages(250);
    ASSERT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:11", L"WID:1101", L"G:12", L"WID:1201",
                                         L"WID:1202"}),
              RowTexts(all, RowMarks::kNone));
    EXPECT_EQ(firstRowKey, static_cast<NetbarServerItem*>(all->GetItemAt(3))->GetOrderKey()) << "rebuilt";
    EXPECT_TRUE(static_cast<NetbarServerItem*>(all->GetItemAt(6))->IsHighlighted());
    EXPECT_TRUE(all->GetLocateText().empty());
}

TEST(MainWindowMessages, PointersThisProcessDidNotHandOutAreIgnored)
{
    MainWindowUnderTest main;
    main.LoadGroups(GroupJson({{"A:11", {"1101:a1:1", "1102:a2:1"}}}));
    NetbarServerList* all = main.List(L"allList");
    const std::vector<std::wstring> filled = RowTexts(all, RowMarks::kNone);
    auto* marked = static_cast<NetbarServerItem*>(all->GetItemAt(3));
    marked->SetItemBackground(kRowHighlightColour);
    // A number another program might post: it points at nothing of this process.
    const LPARAM foreign = 0x12345678;
    const std::pair<UINT, WPARAM> messages[] = {
        {WM_MAIN_JS_CALL, 7},          {WM_MAIN_REMOTE_RETRY, 24},  {WM_MAIN_GROUPS_LOADED, 0},
        {WM_MAIN_PENDING_COUNTS, 0},   {WM_MAIN_ABNORMAL_NETBARS, 0}, {WM_MAIN_RENAME_NETBAR, 0},
        {WM_MAIN_OPEN_NETBAR, 0},      {WM_MAIN_LIST_MODE, 0},      {WM_MAIN_ADD_HISTORY, 0},
        {WM_MAIN_SHOW_LOADING, 1},
    };
    for (const auto& message : messages) {
        ASSERT_TRUE(PostMessageW(main.hwnd(), message.first, message.second, foreign));
    }
    bool loadingShown = false;
    RunSoon([&] {
        if (HWND loading = FindWindowW(L"CLoadingDlg", nullptr)) {
            loadingShown = true;
            PostMessageW(loading, WM_CLOSE, 0, 0);
        }
    }, 150);
    PumpMessages(300);
    ASSERT_TRUE(IsWindow(main.hwnd()));
    EXPECT_FALSE(loadingShown);
    EXPECT_EQ(filled, RowTexts(all, RowMarks::kNone));
    EXPECT_TRUE(marked->IsHighlighted()) << "a list mode was set";
    EXPECT_EQ(2u, main.window.GetGroups().size());
    EXPECT_TRUE(main.window.GetAbnormalGids().empty());
    EXPECT_TRUE(main.window.GetHistory().empty());
    EXPECT_EQ(0, std::count(main.environment.started.begin(), main.environment.started.end(), "RetryGateRequest"));
}

TEST(MainWindowMessages, DialogsRunInNestedLoopsOwnedByTheWindow)
{
    MainWindowUnderTest main;
    struct Case {
        UINT message;
        WPARAM wParam;
        const wchar_t* className;
    };
    const Case cases[] = {
        {WM_MAIN_SHOW_ABOUT, 0, kSmallDialogClass},
        {WM_MAIN_SHOW_FEEDBACK, 0, kSmallDialogClass},
        {WM_MAIN_SHOW_LOADING, 0, L"CLoadingDlg"},
    };
    for (const Case& c : cases) {
        HWND seenOwner = nullptr;
        HWND seenLoading = nullptr;
        RunWhenWindowAppears(c.className, [&](HWND dialog) {
            seenOwner = GetWindow(dialog, GW_OWNER);
            seenLoading = main.window.GetLoadingWindow();
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(0, SendMessageW(main.hwnd(), c.message, c.wParam, 1));
        EXPECT_EQ(main.hwnd(), seenOwner);
        if (c.message == WM_MAIN_SHOW_LOADING) {
            EXPECT_NE(nullptr, seenLoading);
        }
        EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
    }
}

TEST(MainWindowMessages, ALoadingRequestWhileOneStandsReplacesItOnceItsLoopHasEnded)
{
    MainWindowUnderTest main;
    HWND first = nullptr;
    bool sendReturnedAtOnce = false;
    HWND second = nullptr;
    wchar_t secondTitle[64] = {};
    RunWhenWindowAppears(L"CLoadingDlg", [&](HWND dialog) {
        first = dialog;
        // The request bytes are lent for the call only: the window that is to open keeps a copy.
        const std::string request("gate request");
        SendLentPointer(main.hwnd(), WM_MAIN_SHOW_LOADING, 1, &request);
        sendReturnedAtOnce = !IsWindow(first) && FindWindowW(L"CLoadingDlg", nullptr) == nullptr;
        RunWhenWindowAppears(L"CLoadingDlg", [&](HWND replacement) {
            second = replacement;
            GetWindowTextW(second, secondTitle, 64);
            EXPECT_EQ(second, main.window.GetLoadingWindow());
            PostMessageW(second, WM_CLOSE, 0, 0);
        });
    });
    // Returns once the last loading window has closed.
    SendMessageW(main.hwnd(), WM_MAIN_SHOW_LOADING, 0, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(sendReturnedAtOnce) << "the second request ran a loop inside the first window's";
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_STREQ(L"Tarvo远程客户端加载动画", secondTitle);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
}

TEST(MainWindowMessages, ThousandsOfDialogRequestsNeverRunOneLoopInsideAnother)
{
    MainWindowUnderTest main;
    StackGrowth stack;
    constexpr int kRequests = 3000;
    for (int i = 0; i < kRequests; ++i) {
        PostMessageW(main.hwnd(), WM_MAIN_SHOW_LOADING, i % 2, 0);
        PostMessageW(main.hwnd(), WM_MAIN_SHOW_ABOUT, 0, 0);
        PostMessageW(main.hwnd(), WM_MAIN_SHOW_FEEDBACK, 0, 0);
    }
    int mostLoading = 0;
    int mostDialogs = 0;
    auto look = [&] {
        stack.Measure();
        mostLoading = std::max(mostLoading, CountThreadWindows(L"CLoadingDlg"));
        mostDialogs = std::max(mostDialogs, CountThreadWindows(kSmallDialogClass));
    };
    bool lastLoadingShown = false;
    // A timer comes only once every posted request has been handled.
    RunSoon([&] {
        look();
        CloseThreadWindows(kSmallDialogClass);
        // The last loading request is served once the dialogs over the replaced window have gone.
        RunWhenWindowAppears(L"CLoadingDlg", [&](HWND loading) {
            look();
            lastLoadingShown = true;
            PostMessageW(loading, WM_CLOSE, 0, 0);
        });
    }, 50);
    ASSERT_TRUE(PumpUntilDoneAndClosed(lastLoadingShown, {L"CLoadingDlg", kSmallDialogClass}, 120000));
    EXPECT_LE(mostLoading, 1);
    EXPECT_EQ(2, mostDialogs) << "one about and one feedback dialog";
    EXPECT_LT(stack.Deepest(), kNestedLoopStackBound);
    EXPECT_TRUE(IsWindow(main.hwnd()));
    EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
}

TEST(MainWindowMessages, RepeatedClicksKeepOneRemoteAssistanceDialogAndOneAccountPopup)
{
    MainWindowUnderTest main;
    StackGrowth stack;
    // Another program can post clicks to the main window even while a dialog's loop disables it.
    constexpr int kClicks = 1000;
    for (int i = 0; i < kClicks; ++i) {
        ASSERT_TRUE(UiLib::Testing::PostClick(main.hwnd(), L"btnVnc"));
        ASSERT_TRUE(UiLib::Testing::PostClick(main.hwnd(), L"btnAccountInfo"));
    }
    int mostAssist = 0;
    int mostPopups = 0;
    bool looked = false;
    // A timer comes only once every posted click has been handled.
    RunSoon([&] {
        stack.Measure();
        mostAssist = CountThreadWindows(L"CRemoteAsistDlg");
        mostPopups = CountThreadWindows(kSmallDialogClass);
        looked = true;
        CloseThreadWindows(kSmallDialogClass);
        CloseThreadWindows(L"CRemoteAsistDlg");
    }, 50);
    ASSERT_TRUE(PumpUntilDoneAndClosed(looked, {L"CRemoteAsistDlg", kSmallDialogClass}, 60000));
    EXPECT_EQ(1, mostAssist);
    EXPECT_EQ(1, mostPopups);
    EXPECT_LT(stack.Deepest(), kNestedLoopStackBound);
    EXPECT_TRUE(IsWindow(main.hwnd()));
}

TEST(MainWindowNotifications, RefreshClicksRefreshOncePerFourSecondsOfTheTickCount)
{
    MainWindowUnderTest main;
    HANDLE refresh = main.window.GetRefreshEvent();
    struct Case {
        const char* what;
        uint64_t tickMs;
        int64_t clockShift;  // the wall clock against the tick count, in seconds
        bool refreshes;
    };
    const Case clicks[] = {
        {"the first click", 100000, 0, true},
        {"two seconds later", 102000, 0, false},
        {"three seconds later", 103000, 0, false},
        {"four seconds later", 104000, 0, true},
        {"the wall clock set back an hour, a second later", 105000, -3600, false},
        {"four seconds after the last refresh, the clock still back", 108000, -3600, true},
        {"the wall clock set forward a day, a second later", 109000, 86400, false},
    };
    for (const Case& c : clicks) {
        WaitForSingleObject(refresh, 0);
        main.environment.tick = c.tickMs;
        main.environment.now = 1000000 + static_cast<int64_t>(c.tickMs / 1000) + c.clockShift;
        ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"btnAddNetBarGroup"));
        EXPECT_EQ(c.refreshes, IsSet(refresh)) << c.what;
    }
}

TEST(MainWindowNotifications, TabsSwitchPagesAndFlags)
{
    MainWindowUnderTest main;
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"optHistory"));
    EXPECT_EQ(1, main.Tabs()->GetCurSel());
    EXPECT_EQ(1, main.window.GetSavedTab());
    EXPECT_FALSE(UiLib::Testing::FindControl(main.hwnd(), L"optAllNetbarFlag")->IsVisible());
    EXPECT_TRUE(UiLib::Testing::FindControl(main.hwnd(), L"optHistoryFlag")->IsVisible());
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"optAllNetbar"));
    EXPECT_EQ(0, main.Tabs()->GetCurSel());
    EXPECT_EQ(0, main.window.GetSavedTab());
    EXPECT_TRUE(UiLib::Testing::FindControl(main.hwnd(), L"optAllNetbarFlag")->IsVisible());
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"btnHelp"));
    EXPECT_EQ(1u, main.environment.opened.size());
}

TEST(MainWindowNotifications, AccountPopupStandsBesideTheLeftBarAtTheButton)
{
    MainWindowUnderTest main;
    main.window.m_account = "13800000000";
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"btnAccountInfo"));
    HWND popup = FindWindowW(kSmallDialogClass, L"用户信息");
    ASSERT_NE(nullptr, popup);
    RECT mainRect, popupRect;
    GetWindowRect(main.hwnd(), &mainRect);
    GetWindowRect(popup, &popupRect);
    EXPECT_EQ(mainRect.left + 60, popupRect.left);
    const RECT& button = UiLib::Testing::FindControl(main.hwnd(), L"btnAccountInfo")->GetPos();
    EXPECT_EQ(mainRect.top + button.bottom, popupRect.bottom);
    EXPECT_EQ(L"13800000000", ControlText(popup, L"lblUID"));
    DestroyWindow(popup);
}

TEST(MainWindowNotifications, RemoteAssistanceButtonOpensTheCodeDialogOverTheWindow)
{
    MainWindowUnderTest main;
    HWND dialogOwner = nullptr;
    RunWhenWindowAppears(L"CRemoteAsistDlg", [&dialogOwner](HWND dialog) {
        dialogOwner = GetWindow(dialog, GW_OWNER);
        UiLib::Testing::PostClick(dialog, L"btnCancel");
    });
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"btnVnc"));
    EXPECT_EQ(main.hwnd(), dialogOwner);
    EXPECT_EQ(nullptr, FindWindowW(L"CRemoteAsistDlg", nullptr));
}

TEST(MainWindowRemoteHost, UsageRecordsQueueWithTheSignedInAccount)
{
    MainWindowUnderTest main;
    main.window.m_account = "13800000000";
    IRemoteLaunchHost& host = main.window;
    EXPECT_EQ("13800000000", host.GetAccount());
    host.QueueStatistics("mq=tarvo_remote&data=trv_gid=1");
    ASSERT_EQ(1u, main.window.GetQueuedStatistics().size());
    EXPECT_EQ("opt=put&mq=tarvo_remote&data=trv_gid=1", main.window.GetQueuedStatistics().front());
}

TEST(MainWindowTimers, PendingGateSessionIsReportedOnceMoreThanTwentySecondsOfTheTickCountLater)
{
    MainWindowUnderTest main;
    RemoteSession session;
    session.startTime = main.environment.now;
    session.startTick = 40000;
    session.gid = "77";
    session.mac = "AA-BB";
    session.toolName = "TeamViewer";
    session.pcName = "PC1";
    main.window.SetRemoteSession(session);

    struct Wait {
        uint64_t tickMs;
        int64_t clockShift;  // the wall clock against the tick count, in seconds
    };
    const Wait waits[] = {{40000, 0}, {60000, 0}, {41000, 86400}, {45000, -3600}};
    for (const Wait& wait : waits) {
        main.environment.tick = wait.tickMs;
        main.environment.now = session.startTime + static_cast<int64_t>((wait.tickMs - 40000) / 1000) + wait.clockShift;
        SendMessageW(main.hwnd(), WM_TIMER, DlgMain::kRemoteSessionTimer, 0);
        EXPECT_EQ(session.gid, main.window.GetRemoteSession().gid) << wait.tickMs << " " << wait.clockShift;
        EXPECT_TRUE(main.window.GetQueuedStatistics().empty());
    }
    // 21 s on, the wall clock set back an hour.
    main.environment.tick = 61000;
    main.environment.now = session.startTime + 21 - 3600;
    SendMessageW(main.hwnd(), WM_TIMER, DlgMain::kRemoteSessionTimer, 0);
    std::deque<std::string> queued = main.window.GetQueuedStatistics();
    ASSERT_EQ(1u, queued.size());
    const std::string& record = queued.front();
    EXPECT_EQ(0u, record.find("opt=put&mq=tarvo_remote&data=trv_gid=77&mac=AA-BB&pcname=PC1&"));
    EXPECT_NE(std::string::npos, record.find("&terminal=2&remotetype=TeamViewer&"));
    EXPECT_NE(std::string::npos, record.find("&time=21000&result=0&servercode=&operation=1"));
    EXPECT_EQ(0, main.window.GetRemoteSession().startTime);
    EXPECT_TRUE(main.window.GetRemoteSession().gid.empty());

    // Cleared: the timer only stops.
    SendMessageW(main.hwnd(), WM_TIMER, DlgMain::kRemoteSessionTimer, 0);
    EXPECT_EQ(1u, main.window.GetQueuedStatistics().size());
}

TEST(MainWindowClose, CloseHidesAndEndsTheWindow)
{
    MainWindowUnderTest main;
    SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(main.hwnd()));
}

// The about dialog's loop runs inside the loading window's; a loading request then replaces the
// standing window, its own to open once that loop has ended; the main window closes meanwhile.
TEST(MainWindowClose, ALoadingRequestLeftWhenTheWindowClosesOpensNoWindow)
{
    MainWindowUnderTest main;
    // Kept by the late look, which may come after the test.
    auto openedAfterClose = std::make_shared<bool>(false);
    RunWhenWindowAppears(L"CLoadingDlg", [&](HWND) {
        PostMessageW(main.hwnd(), WM_MAIN_SHOW_ABOUT, 0, 0);
        RunWhenWindowAppears(kSmallDialogClass, [&](HWND) {
            SendMessageW(main.hwnd(), WM_MAIN_SHOW_LOADING, 0, 0);
            SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
            RunWhenWindowAppears(L"CLoadingDlg", [openedAfterClose](HWND late) {
                *openedAfterClose = true;
                PostMessageW(late, WM_CLOSE, 0, 0);
            });
        });
    });
    SendMessageW(main.hwnd(), WM_MAIN_SHOW_LOADING, 0, 0);
    PumpMessages(300);
    EXPECT_FALSE(IsWindow(main.hwnd()));
    EXPECT_FALSE(*openedAfterClose) << "a loading window without owner opened after the main window closed";
    EXPECT_EQ(0, CountThreadWindows(L"CLoadingDlg"));
    EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
}

// A page call still queued when the window closes never runs: the exit must not wait for it, and a
// remote launch it asked for would outlive the console.
TEST(MainWindowClose, NoPageCommandBeginsOnceTheWindowCloses)
{
    MainWindowUnderTest main;
    CLumoJSEvent events;
    events.SetMainWindow(main.hwnd());
    std::vector<VARIANT> args(3);
    for (VARIANT& value : args) {
        VariantInit(&value);
    }
    ASSERT_TRUE(events.OnAsyncJsCall(7, "MatrixCommunicateAsyn", args));
    PumpMessages(20);  // the call is queued
    SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(main.window.RunNextPageCall());
}

TEST(MainWindowClose, TheLentQuitEventClosesTheWindowOnlyWhenSet)
{
    HANDLE quit = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    FakeEnvironment environment;
    DlgMain window(environment);
    window.m_hQuitEvent = quit;
    window.Create(nullptr, L"Tarvo控制台", 0x10CF0000, WS_EX_WINDOWEDGE, 0, 0, 1062, 755);
    PumpMessages(150);
    EXPECT_TRUE(IsWindow(window.GetHWND()));
    SetEvent(quit);
    PumpMessages(300);
    EXPECT_FALSE(IsWindow(window.GetHWND()));
    CloseHandle(quit);
}

