// The search that "edtSearch" drives, its idle check on timer 3, and how the refresh results
// mark and rebuild "allList".
#include <gtest/gtest.h>

#include "GroupRules.h"
#include "MainWindowSupport.h"
#include "NetbarRowColours.h"
#include "NetbarServerItem.h"
#include "OwnedMessage.h"
#include "PageAddresses.h"
#include "Settings.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;

namespace {

NetbarInfo Netbar(const wchar_t* gid, bool online, const wchar_t* name = L"")
{
    NetbarInfo netbar;
    netbar.gid = gid;
    netbar.name = name;
    netbar.online = online;
    return netbar;
}

std::vector<std::wstring> Gids(const std::vector<NetbarInfo>& netbars)
{
    std::vector<std::wstring> gids;
    for (const auto& netbar : netbars) {
        gids.push_back(netbar.gid);
    }
    return gids;
}

// For search results, which point into the groups; those must outlive the call.
std::vector<std::wstring> Gids(const std::vector<const NetbarInfo*>& netbars)
{
    std::vector<std::wstring> gids;
    for (const NetbarInfo* netbar : netbars) {
        gids.push_back(netbar->gid);
    }
    return gids;
}

// Group entries read name:id and netbar entries gid:name:online. 1201 stands in both groups, 3001
// has "12" only in its name and 4000 is offline.
const std::string kGroups = GroupJson({
    {"East:1", {"1201:star:1", "3001:x12y:1", "4000:plain:0"}},
    {"West:2", {"1201:star:1", "5120:fast:1"}},
});

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { main.LoadGroups(kGroups); }

    // Replaces the search text by real typing. TypeText adds to what the edit holds, so the text
    // is cleared first, and the pump between lets the idle check end an earlier search before the
    // new one begins. Empty text only clears.
    void Type(const std::wstring& text)
    {
        UiLib::Testing::FindControl(main.hwnd(), L"edtSearch")->SetText(L"");
        PumpMessages(40);
        if (!text.empty()) {
            ASSERT_TRUE(UiLib::Testing::TypeText(main.hwnd(), L"edtSearch", text));
        }
        PumpMessages(40);
    }

    std::vector<std::wstring> Found() { return RowTexts(main.List(L"searchList"), RowMarks::kNone); }

    MainWindowUnderTest main;
};

}  // namespace

TEST(SearchRule, GidOrNameOfRealGroupsEachGidOnce)
{
    NetbarGroupInfo east;
    east.id = L"1";
    east.netbars = {Netbar(L"1201", true, L"star"), Netbar(L"3001", true, L"x12y"), Netbar(L"4000", false, L"plain")};
    NetbarGroupInfo west;
    west.id = L"2";
    west.netbars = {Netbar(L"1201", true, L"star"), Netbar(L"5120", true, L"fast")};
    // The function group is passed in with the real ones so that its entries could match if they
    // were searched; "0" and 所有网吧 show that they are not.
    std::vector<NetbarGroupInfo> groups = {MakeFunctionGroup(), east, west};
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> gids;
    };
    const Case cases[] = {
        {L"12", {L"1201", L"3001", L"5120"}},  // gid, then name; 1201 once though listed twice
        {L"0", {L"1201", L"3001", L"4000", L"5120"}},  // the function entries' "0/0" never
        {L"Dovra", {}},
        {L"所有网吧", {}},
        {L"STAR", {}},  // case counts
        {L"plain", {L"4000"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.gids, Gids(FindSearchMatches(groups, c.text))) << std::string(c.text, c.text + wcslen(c.text));
    }
}

// A search moves the tabs to page 2 and keeps the page it left as the saved tab; ending it goes
// back there and resets the saved tab to kNoSavedTab. Run from page 0 and then from the history
// page, 1, so the return is seen to follow the saved page and not a fixed one.
TEST_F(SearchTest, MatchesShowOnPageTwoAndClearingReturnsToTheSavedPage)
{
    Type(L"12");
    EXPECT_EQ(2, main.Tabs()->GetCurSel());
    EXPECT_EQ(0, main.window.GetSavedTab());
    EXPECT_EQ((std::vector<std::wstring>{L"WID:1201", L"WID:3001", L"WID:5120"}), Found());

    // Emptied: back to page 0 within the 10 ms idle check, the results gone.
    UiLib::Testing::FindControl(main.hwnd(), L"edtSearch")->SetText(L"");
    PumpMessages(60);
    EXPECT_EQ(0, main.Tabs()->GetCurSel());
    EXPECT_EQ(DlgMain::kNoSavedTab, main.window.GetSavedTab());
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(UiLib::Testing::FindControl(main.hwnd(), L"optAllNetbarFlag")->IsVisible());

    // From the history page, the placeholder text ends the search as well.
    ASSERT_TRUE(UiLib::Testing::Click(main.hwnd(), L"optHistory"));
    Type(L"5120");
    EXPECT_EQ(2, main.Tabs()->GetCurSel());
    // Set as plain text, 搜索 is not empty and yet counts as no search.
    UiLib::Testing::FindControl(main.hwnd(), L"edtSearch")->SetText(L"搜索");
    PumpMessages(60);
    EXPECT_EQ(1, main.Tabs()->GetCurSel());
    EXPECT_TRUE(Found().empty());
}

// A search without matches does not open page 2, so no page is saved. Once page 2 is open, a text
// that stops matching empties the list but leaves the saved page at 0, ready for the return.
TEST_F(SearchTest, NoMatchKeepsTheShownPage)
{
    Type(L"zz");
    EXPECT_EQ(0, main.Tabs()->GetCurSel());
    EXPECT_EQ(DlgMain::kNoSavedTab, main.window.GetSavedTab());

    Type(L"12");
    ASSERT_EQ(2, main.Tabs()->GetCurSel());
    ASSERT_TRUE(UiLib::Testing::TypeText(main.hwnd(), L"edtSearch", L"zz"));  // "12zz"
    PumpMessages(40);
    EXPECT_EQ(2, main.Tabs()->GetCurSel());  // an empty search page stays
    EXPECT_TRUE(Found().empty());
    EXPECT_EQ(0, main.window.GetSavedTab());
}

// Focus and caret are both moved away first, so the values read back can only come from the window
// putting them right while it pumps messages. The expected caret of 2 is the length of "12".
TEST_F(SearchTest, WhileResultsShowTheEditKeepsTheFocusWithTheCaretAtTheEnd)
{
    Type(L"12");
    auto* edit = dynamic_cast<UiLib::CEditUI*>(UiLib::Testing::FindControl(main.hwnd(), L"edtSearch"));
    ASSERT_NE(nullptr, edit);
    SetFocus(main.hwnd());
    SendMessageW(edit->GetNativeWindow(), EM_SETSEL, 0, 0);
    PumpMessages(40);
    EXPECT_EQ(edit->GetNativeWindow(), GetFocus());
    DWORD start = 0, end = 0;
    SendMessageW(edit->GetNativeWindow(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(2u, start);
    EXPECT_EQ(2u, end);
}

TEST_F(SearchTest, ClickingAResultOpensItsPageWithoutServerCode)
{
    main.environment.RunWorker("OpenDashboardThread");  // the page browser
    Type(L"5120");
    ASSERT_EQ(1, main.List(L"searchList")->GetCount());
    auto* row = static_cast<NetbarServerItem*>(main.List(L"searchList")->GetItemAt(0));
    // Row positions come from the layout, so it has to be current before GetPos; the click is
    // aimed at client coordinates taken from it.
    main.window.GetPaintManager().EnsureLayout();
    RECT rc = row->GetPos();
    POINT pt = {(rc.left + rc.right) / 2 - 20, (rc.top + rc.bottom) / 2};
    PostMessageW(main.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    PostMessageW(main.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PostMessageW(main.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    PumpMessages(40);
    EXPECT_TRUE(row->IsHighlighted());
    const std::vector<std::string>& navigations = main.environment.browser->navigations;
    ASSERT_FALSE(navigations.empty());
    // The expected address comes from the same function, so this checks what goes into it, the gid
    // and an empty last argument, not its format. back() skips pages opened earlier.
    EXPECT_EQ(SingleBarAddress(GetSettings().webServiceUrl, main.window.GetWebToken(), "5120", ""), navigations.back());
    ASSERT_EQ(1u, main.window.GetHistory().size());
    EXPECT_EQ(L"5120", main.window.GetHistory()[0].gid);
}

// count is 3, the online netbars; the offline one stays fourth. Each abnormal netbar swaps with
// the third place: 1,2,3,4 becomes 3,2,1,4, then 2 swaps with 1 and gives 3,1,2,4. A last place
// that moved up after each swap would stop at 3,2,1,4.
TEST(AbnormalMarks, TheSwapWithAFixedLastPlaceFromTheExample)
{
    NetbarGroupInfo group;
    group.count = 3;
    group.netbars = {Netbar(L"1", true), Netbar(L"2", true), Netbar(L"3", true), Netbar(L"4", false)};
    std::vector<NetbarGroupInfo> groups = {MakeFunctionGroup(), group};
    MarkAbnormalNetbars(groups, {"1", "2"});
    EXPECT_EQ((std::vector<std::wstring>{L"3", L"1", L"2", L"4"}), Gids(groups[1].netbars));
    EXPECT_EQ(1, groups[1].netbars[0].statusOk);
    EXPECT_EQ(0, groups[1].netbars[1].statusOk);
    EXPECT_EQ(0, groups[1].netbars[2].statusOk);
    // Offline or unknown gids mark nothing; the function group has no online netbars.
    MarkAbnormalNetbars(groups, {"4", "99"});
    EXPECT_EQ(1, groups[1].netbars[3].statusOk);
    EXPECT_EQ(1, groups[0].netbars[0].statusOk);
}

// The abnormal list is posted before any group is loaded, so it has to be kept until the fill.
// Rows 0 and 1 are the function entries and row 2 the group, so the netbars start at row 3, in the
// swapped order 3, 1, 2.
TEST(AbnormalMarks, AppliedWhenTheListIsRebuilt)
{
    MainWindowUnderTest main;
    PostOwnedCopy(main.hwnd(), WM_MAIN_ABNORMAL_NETBARS, 0, std::string(R"({"data":[{"gid":"1"},{"gid":"2"}]})"));
    main.LoadGroups(GroupJson({{"A:5", {"1:one:1", "2:two:1", "3:three:1"}}}));
    NetbarServerList* all = main.List(L"allList");
    EXPECT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:5", L"WID:3", L"WID:1", L"WID:2"}),
              RowTexts(all, RowMarks::kNone));
    EXPECT_EQ(NetbarServerItem::kOnline, static_cast<NetbarServerItem*>(all->GetItemAt(3))->GetStatus());
    EXPECT_EQ(NetbarServerItem::kFault, static_cast<NetbarServerItem*>(all->GetItemAt(4))->GetStatus());
    EXPECT_EQ(NetbarServerItem::kFault, static_cast<NetbarServerItem*>(all->GetItemAt(5))->GetStatus());
    // The all-netbars entry is marked after a fill, and counts the netbars.
    EXPECT_TRUE(static_cast<NetbarServerItem*>(all->GetItemAt(0))->IsHighlighted());
    EXPECT_EQ(L"所有网吧数据 [3]", static_cast<NetbarServerItem*>(all->GetItemAt(0))->GetName());
}

// The entry texts must hold the counts in either order: shown first and then rebuilt by a group
// list that brings none, or queued behind the list and read before its fill. Red 2, all 5 and num
// 3 differ, so a mixed-up field would show: num goes to the first entry, red/all to the second.
TEST(PendingCounts, StayOnTheFunctionEntriesThroughRebuildsWhicheverMessageComesFirst)
{
    PendingCounts counts;
    counts.red = 2;
    counts.all = 5;
    counts.num = 3;
    for (bool countsFirst : {false, true}) {
        SCOPED_TRACE(countsFirst ? "counts, then a rebuild without counts" : "a rebuild, then counts before the fill");
        MainWindowUnderTest main;
        main.LoadGroups(kGroups);
        if (countsFirst) {
            PostOwnedCopy(main.hwnd(), WM_MAIN_PENDING_COUNTS, 0, counts);
            PumpMessages(30);
        }
        // The refresh worker's order: the group list, then the counts, both before the fill.
        PostOwnedCopy(main.hwnd(), WM_MAIN_GROUPS_LOADED, 0, kGroups);
        if (!countsFirst) {
            PostOwnedCopy(main.hwnd(), WM_MAIN_PENDING_COUNTS, 0, counts);
        }
        PumpMessages(60);
        NetbarServerList* all = main.List(L"allList");
        const std::vector<std::wstring> texts = RowTexts(all, RowMarks::kNone);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(L"报警数据3条", texts[0]);
        EXPECT_EQ(L"2/5", texts[1]);
        EXPECT_EQ(kCounterTextColour, static_cast<NetbarServerItem*>(all->GetItemAt(1))->GetInfoColour());
    }
}
