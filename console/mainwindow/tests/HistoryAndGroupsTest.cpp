// The browsing history (kept, shown, reported), the netbar lookups and renaming, the page
// addresses and the first-run tutorial.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "MainWindowSupport.h"
#include "ExitReport.h"
#include "NetbarHistory.h"
#include "NetbarRowColours.h"
#include "NetbarServerGroup.h"
#include "NetbarServerItem.h"
#include "OwnedMessage.h"
#include "PageAddresses.h"
#include "Registry.h"
#include "Settings.h"
#include "TextConvert.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;

namespace {

NetbarInfo Visit(const wchar_t* gid, int64_t visitNumber)
{
    NetbarInfo netbar;
    netbar.gid = gid;
    netbar.visitNumber = visitNumber;
    return netbar;
}

const std::string kGroups = GroupJson({
    {"East:1", {"5:five:1", "7:seven:0", "9:nine:1"}},
    {"West:2", {"7:seven again:1", "11:eleven:1"}},
});

void AddHistory(HWND window, const char* gid)
{
    SendLentPointer(window, WM_MAIN_ADD_HISTORY, 0, gid);
}

std::vector<std::wstring> HistoryGids(const DlgMain& window)
{
    std::vector<NetbarInfo> history = window.GetHistory();
    std::sort(history.begin(), history.end(), VisitedBefore);
    std::vector<std::wstring> gids;
    for (const NetbarInfo& entry : history) {
        gids.push_back(entry.gid);
    }
    return gids;
}

// The names of the item rows of gid, in list order.
std::vector<std::wstring> RowNames(NetbarServerList* list, const std::wstring& gid)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(list->GetItemAt(i));
        if (row && row->GetGidText() == gid) {
            names.push_back(row->GetName());
        }
    }
    return names;
}

CNetbarServerGroup* GroupRowOf(NetbarServerList* list, const std::wstring& id)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<CNetbarServerGroup*>(list->GetItemAt(i));
        if (row && row->GetGroupId() == id) {
            return row;
        }
    }
    return nullptr;
}

size_t ReportsStarted(const FakeEnvironment& environment)
{
    return std::count(environment.started.begin(), environment.started.end(), "ReportHistoryThread");
}

}  // namespace

TEST(HistoryTexts, ReportHoldsTheTwentyMostRecentOldestFirst)
{
    EXPECT_EQ("", HistoryReportText({}));
    EXPECT_EQ("101-102-103-", HistoryReportText({Visit(L"102", 2), Visit(L"103", 3), Visit(L"101", 1)}));
    std::vector<NetbarInfo> many;
    std::string expected;
    for (int i = 1; i <= 25; ++i) {
        many.push_back(Visit(std::to_wstring(i).c_str(), 100 - i));  // 1 is the most recent
        if (i <= 20) {
            expected = std::to_string(i) + "-" + expected;
        }
    }
    EXPECT_EQ(expected, HistoryReportText(many));
}

TEST(HistoryTexts, LoadedTextSkipsEmptyPieces)
{
    EXPECT_EQ((std::vector<std::string>{"12", "34", "56"}), SplitHistoryText("12-34--56"));
    EXPECT_EQ((std::vector<std::string>{"7"}), SplitHistoryText("-7-"));
    EXPECT_TRUE(SplitHistoryText("").empty());
    EXPECT_TRUE(SplitHistoryText("---").empty());
}

TEST(PageAddressTexts, TheThreePages)
{
    EXPECT_EQ("https://h/?web_token=t+k#/Dashboard", DashboardAddress("https://h", "t+k"));
    EXPECT_EQ("https://h/?web_token=tk#/PendingList", PendingListAddress("https://h", "tk"));
    EXPECT_EQ("https://h/?web_token=tk&gid=42#/SingleBar", SingleBarAddress("https://h", "tk", "42", ""));
    EXPECT_EQ("https://h/?web_token=tk&gid=42&server_code=S9#/SingleBar",
              SingleBarAddress("https://h", "tk", "42", "S9"));
    EXPECT_EQ("https://h/?web_token=tk&gid=4%262%23%2FDashboard&server_code=S%3D9#/SingleBar",
              SingleBarAddress("https://h", "tk", "4&2#/Dashboard", "S=9"));
    // A long token is never cut short: the page would get a wrong token and no page name.
    const std::string token(1500, 'x');
    EXPECT_EQ("https://h/?web_token=" + token + "#/Dashboard", DashboardAddress("https://h", token));
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { main.LoadGroups(kGroups); }
    MainWindowUnderTest main;
};

TEST_F(HistoryTest, VisitsKeepOneEntryPerNetbarAmongTheGroups)
{
    for (const char* gid : {"5", "7", "5", "404"}) {
        AddHistory(main.hwnd(), gid);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"7", L"5"}), HistoryGids(main.window));
    // The entry is the first netbar with the gid over all groups.
    for (const NetbarInfo& entry : main.window.GetHistory()) {
        if (entry.gid == L"7") {
            EXPECT_EQ(L"seven", entry.name);
            EXPECT_EQ(L"1", entry.groupId);
        }
    }
}

TEST_F(HistoryTest, ReportsOnlyAChangedHistory)
{
    SendMessageW(main.hwnd(), WM_MAIN_REPORT_HISTORY, 0, 0);
    EXPECT_EQ(0u, ReportsStarted(main.environment)) << "an empty history reports nothing";
    AddHistory(main.hwnd(), "5");
    AddHistory(main.hwnd(), "7");
    SendMessageW(main.hwnd(), WM_MAIN_REPORT_HISTORY, 0, 0);
    EXPECT_EQ(1u, ReportsStarted(main.environment));
    EXPECT_EQ(1, main.window.m_reportingHistory.load());
    SendMessageW(main.hwnd(), WM_MAIN_REPORT_HISTORY, 0, 0);
    EXPECT_EQ(1u, ReportsStarted(main.environment)) << "the same text again";
    AddHistory(main.hwnd(), "5");
    SendMessageW(main.hwnd(), WM_MAIN_REPORT_HISTORY, 0, 0);
    EXPECT_EQ(2u, ReportsStarted(main.environment));
}

// The report at close may overlap an earlier one: the exit's sign-out waits until the last has
// ended, not just the first.
TEST_F(HistoryTest, TheExitWaitsForEveryReportInFlight)
{
    std::vector<std::function<void()>> reports;
    for (const char* gid : {"5", "7"}) {
        AddHistory(main.hwnd(), gid);
        SendMessageW(main.hwnd(), WM_MAIN_REPORT_HISTORY, 0, 0);
        reports.push_back(main.environment.bodies.back());
    }
    ASSERT_EQ(2u, ReportsStarted(main.environment));
    const std::atomic<int>* inFlight = &main.window.m_reportingHistory;
    EXPECT_FALSE(WaitForHistoryReports(inFlight, GetTickCount64()));
    reports[0]();
    EXPECT_FALSE(WaitForHistoryReports(inFlight, GetTickCount64())) << "the later report is still under way";
    reports[1]();
    EXPECT_TRUE(WaitForHistoryReports(inFlight, GetTickCount64()));
}

TEST_F(HistoryTest, ShownMostRecentFirstWithTheGroupsFlags)
{
    AddHistory(main.hwnd(), "9");
    AddHistory(main.hwnd(), "7");
    NetbarServerList* history = main.List(L"historyList");
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"optHistory"));
    PumpMessages(60);
    EXPECT_EQ((std::vector<std::wstring>{L"WID:7", L"WID:9"}), RowTexts(history, RowMarks::kNone));
    uint8_t statusOk = 9, online = 9;
    EXPECT_TRUE(main.window.LookupNetbarState(L"7", statusOk, online));
    EXPECT_EQ(1, statusOk);
    EXPECT_EQ(0, online) << "the first netbar with the gid";
    statusOk = online = 9;
    EXPECT_FALSE(main.window.LookupNetbarState(L"404", statusOk, online));
    EXPECT_EQ(9, statusOk);
    EXPECT_EQ(9, online);
}

TEST_F(HistoryTest, RenameReachesTheRowsTheHistoryAndTheGroups)
{
    AddHistory(main.hwnd(), "7");
    main.window.NavigateNewNetbar("", "7");
    main.window.NavigateNewNetbar("renamed", "");
    EXPECT_EQ(L"seven", main.window.FindNetbarByGid(L"7").name) << "both texts are needed";
    main.window.NavigateNewNetbar("renamed", "7");
    EXPECT_EQ(L"renamed", main.window.FindNetbarByGid(L"7").name);
    EXPECT_EQ(L"renamed", main.window.GetHistory().at(0).name);
    bool rowRenamed = false;
    NetbarServerList* all = main.List(L"allList");
    for (int i = 0; i < all->GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(all->GetItemAt(i));
        if (row && row->GetGidText() == L"7") {
            rowRenamed = row->GetName() == L"renamed";
            break;
        }
    }
    EXPECT_TRUE(rowRenamed);
}

// Rows are rebuilt from the groups when a group unfolds: they show the new name too, in every
// group that lists the netbar.
TEST_F(HistoryTest, ARenamedNetbarKeepsItsNameWhenItsGroupFoldsAndUnfolds)
{
    NetbarServerList* all = main.List(L"allList");
    CNetbarServerGroup* east = GroupRowOf(all, L"1");
    CNetbarServerGroup* west = GroupRowOf(all, L"2");
    ASSERT_TRUE(east && west);
    ASSERT_TRUE(east->IsExpanded());
    ASSERT_FALSE(west->IsExpanded());
    auto refold = [](CNetbarServerGroup* group) {
        group->CollapseGroup();
        group->ExpandGroup();
    };

    main.window.NavigateNewNetbar("nine renamed", "9");
    refold(east);
    EXPECT_EQ(std::vector<std::wstring>{L"nine renamed"}, RowNames(all, L"9"));

    // Folded when renamed: its rows come later.
    main.window.NavigateNewNetbar("eleven renamed", "11");
    west->ExpandGroup();
    EXPECT_EQ(std::vector<std::wstring>{L"eleven renamed"}, RowNames(all, L"11"));

    // Listed in both groups while only the second one shows its rows.
    east->CollapseGroup();
    main.window.NavigateNewNetbar("seven renamed", "7");
    EXPECT_EQ(std::vector<std::wstring>{L"seven renamed"}, RowNames(all, L"7"));
    refold(west);
    east->ExpandGroup();
    EXPECT_EQ((std::vector<std::wstring>{L"seven renamed", L"seven renamed"}), RowNames(all, L"7"));
    main.window.NavigateNewNetbar("seven again renamed", "7");
    EXPECT_EQ((std::vector<std::wstring>{L"seven again renamed", L"seven again renamed"}), RowNames(all, L"7"));
}

// A function entry's gid is its counter text: a page or the loaded history may name it, but it is
// no netbar to visit, report or locate.
TEST_F(HistoryTest, FunctionEntriesAreNoNetbarsToFindVisitOrLocate)
{
    NetbarServerList* all = main.List(L"allList");
    auto* allNetbars = static_cast<NetbarServerItem*>(all->GetItemAt(0));
    auto* monitoring = static_cast<NetbarServerItem*>(all->GetItemAt(1));
    ASSERT_TRUE(allNetbars->IsFunctionEntry() && monitoring->IsFunctionEntry());
    for (const wchar_t* counter : {L"报警数据0条", L"0/0"}) {
        std::string gid;
        ASSERT_TRUE(WideToAnsi(counter, gid));
        SCOPED_TRACE(gid);
        EXPECT_TRUE(main.window.FindNetbarByGid(counter).gid.empty());
        uint8_t statusOk = 9, online = 9;
        EXPECT_FALSE(main.window.LookupNetbarState(counter, statusOk, online));
        EXPECT_EQ(9, statusOk);
        EXPECT_EQ(9, online);

        // A page's "GotoSingleNetbar": kept to locate, the page opened, the visit added.
        SendLentPointer(main.hwnd(), WM_MAIN_LIST_MODE, 0, gid.c_str());
        main.window.OpenSingleBarPage("S1", gid);
        // A history text loaded from the service.
        AddHistory(main.hwnd(), gid.c_str());
        // The next refresh locates the kept gid.
        PostMessageW(main.hwnd(), WM_MAIN_GROUPS_LOADED, 0, 0);
        PumpMessages(250);
        EXPECT_TRUE(all->GetLocateText().empty()) << "located";
        for (NetbarServerItem* entry : {allNetbars, monitoring}) {
            EXPECT_NE(kRowHighlightColour, entry->GetLayoutColour()) << (entry == monitoring ? "monitoring" : "all");
        }
    }
    EXPECT_TRUE(main.window.GetHistory().empty());
    AddHistory(main.hwnd(), "5");
    EXPECT_EQ(std::vector<std::wstring>{L"5"}, HistoryGids(main.window));
}

TEST_F(HistoryTest, APageNeverRenamesAFunctionEntry)
{
    // Their gids are their counter texts, which a page can name as well.
    for (const wchar_t* counter : {L"报警数据0条", L"0/0"}) {
        std::string gid;
        ASSERT_TRUE(WideToAnsi(counter, gid));
        main.window.NavigateNewNetbar("renamed", gid);
    }
    const NetbarGroupInfo& functions = main.window.GetGroups().at(0);
    EXPECT_EQ(L"所有网吧数据", functions.netbars.at(0).name);
    EXPECT_EQ(L"Dovra", functions.netbars.at(1).name);
    NetbarServerList* all = main.List(L"allList");
    auto* allNetbars = static_cast<NetbarServerItem*>(all->GetItemAt(0));
    auto* monitoring = static_cast<NetbarServerItem*>(all->GetItemAt(1));
    EXPECT_EQ(L"所有网吧数据 [4]", allNetbars->GetName());
    EXPECT_EQ(L"Dovra", monitoring->GetName());
    // Still themselves: the counts reach them.
    PendingCounts counts;
    counts.red = 1;
    counts.all = 2;
    counts.num = 3;
    PostOwnedCopy(main.hwnd(), WM_MAIN_PENDING_COUNTS, 0, counts);
    PumpMessages(30);
    EXPECT_EQ(L"报警数据3条", allNetbars->GetInfoText());
    EXPECT_EQ(L"1/2", monitoring->GetInfoText());
}

TEST(FirstRunTutorial, ShowsOnceWhenNotSeenBefore)
{
    struct Case {
        DWORD before;
        bool shown;
    };
    for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.before);
        WriteRegDword(kSettingsStoreKey, kFirstRunValue, &c.before);
        bool shown = false;
        if (c.shown) {
            RunWhenWindowAppears(L"DlgTutorial", [&](HWND tutorial) {
                shown = true;
                PostMessageW(tutorial, WM_CLOSE, 0, 0);
            });
        }
        MainWindowUnderTest main(false);
        EXPECT_EQ(c.shown, shown);
        DWORD after = 7;
        ASSERT_TRUE(ReadRegDword(kSettingsStoreKey, kFirstRunValue, &after));
        EXPECT_EQ(c.shown ? 0u : c.before, after);
    }
}

TEST(FirstRunTutorial, EndsWithTheMainWindowClosedWhileItStands)
{
    const DWORD notSeen = 1;
    WriteRegDword(kSettingsStoreKey, kFirstRunValue, &notSeen);
    // Outlives the test: the check below may run after it.
    auto outlived = std::make_shared<bool>(false);
    RunWhenWindowAppears(L"DlgTutorial", [outlived](HWND tutorial) {
        // As the quit-event watcher, the update and the keep-alive workers close it.
        PostMessageW(FindWindowW(L"DlgMain", nullptr), WM_CLOSE, 0, 0);
        RunSoon([outlived, tutorial] {
            if (IsWindow(tutorial)) {
                *outlived = true;
                PostMessageW(tutorial, WM_CLOSE, 0, 0);
            }
        }, 3000);
    });
    MainWindowUnderTest main(false);
    EXPECT_FALSE(*outlived) << "the tutorial stayed after the main window had gone";
    EXPECT_FALSE(IsWindow(main.hwnd()));
}

TEST(Pages, TheBrowserIsShownOnceItsFirstPageHasLoaded)
{
    MainWindowUnderTest main;
    main.environment.RunWorker("OpenDashboardThread");
    ASSERT_TRUE(main.environment.browserEvents) << "the window listens to its browser";
    const FakePageBrowser& browser = *main.environment.browser;
    for (int event : {BrowserCreated, LoadStart, LoadError}) {
        EXPECT_TRUE(main.environment.browserEvents->BrowserEvent(event, nullptr, nullptr, 0));
    }
    EXPECT_EQ(0, browser.shows);
    main.environment.RaiseBrowserEvent(LoadEnd);
    EXPECT_EQ(1, browser.shows);
    main.environment.RaiseBrowserEvent(LoadEnd);
    EXPECT_EQ(1, browser.shows) << "later loads change nothing";
}

TEST(Pages, ScriptsRunInTheBrowsersPageOnceThereIsOne)
{
    MainWindowUnderTest main;
    main.window.OnPerformanceData(R"("C":"1")");
    main.environment.RunWorker("OpenDashboardThread");
    main.window.OnPerformanceData(R"("C":"2")");
    ASSERT_EQ(1u, main.environment.browser->scripts.size());
    EXPECT_NE(std::string::npos, main.environment.browser->scripts[0].find(R"("C":"2")"));
}

TEST(Pages, TheOpenerCreatesTheOneBrowserAndLaterPagesNavigateIt)
{
    MainWindowUnderTest main;
    main.LoadGroups(kGroups);
    const std::string base = GetSettings().webServiceUrl;
    const std::string token = main.window.GetWebToken();
    EXPECT_TRUE(main.environment.browserAddresses.empty());
    main.environment.RunWorker("OpenDashboardThread");
    ASSERT_EQ(std::vector<std::string>{DashboardAddress(base, token)}, main.environment.browserAddresses);
    RECT client;
    GetClientRect(main.hwnd(), &client);
    EXPECT_EQ(client.left + 310, main.environment.browserAreas[0].left);
    EXPECT_EQ(client.right, main.environment.browserAreas[0].right);

    SendMessageW(main.hwnd(), WM_MAIN_SHOW_DASHBOARD, 0, 0);
    main.window.OpenPendingListPage();
    SendLentPointer(main.hwnd(), WM_MAIN_OPEN_NETBAR, 0, &main.window.GetGroups()[1].netbars[0]);
    main.window.OpenSingleBarPage("S1", "9");
    EXPECT_EQ((std::vector<std::string>{DashboardAddress(base, token), PendingListAddress(base, token),
                                        SingleBarAddress(base, token, "5", ""), SingleBarAddress(base, token, "9", "S1")}),
              main.environment.browser->navigations);
    EXPECT_EQ(1u, main.environment.browserAddresses.size()) << "one browser per process";
    EXPECT_EQ((std::vector<std::wstring>{L"5", L"9"}), HistoryGids(main.window));

    // The history page shows the latest visit; a dashboard request then navigates nowhere.
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"optHistory"));
    PumpMessages(60);
    const size_t before = main.environment.browser->navigations.size();
    SendMessageW(main.hwnd(), WM_MAIN_SHOW_DASHBOARD, 0, 0);
    EXPECT_EQ(before, main.environment.browser->navigations.size());
}
