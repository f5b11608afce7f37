// The netbar lists on the main window's layout: how groups become rows, the counters, the
// filters, locating a gid, the one highlight of the window and the order of the history.
#include <gtest/gtest.h>

#include "ListHostSupport.h"
#include "NetbarRowColours.h"
#include "NetbarServerGroup.h"
#include "NetbarServerItem.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;

namespace {

class NetbarListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        all = host.List(L"allList");
        ASSERT_NE(nullptr, all);
        PumpMessages(30);
    }

    void Fill(std::vector<NetbarGroupInfo> groups)
    {
        groups.insert(groups.begin(), MakeFunctionGroup());
        host.groups = std::move(groups);
        all->FillGroups();
        host.GetPaintManager().EnsureLayout();
    }

    CNetbarServerGroup* GroupRow(const std::wstring& id)
    {
        for (int i = 0; i < all->GetCount(); ++i) {
            auto* row = dynamic_cast<CNetbarServerGroup*>(all->GetItemAt(i));
            if (row && row->GetGroupId() == id) {
                return row;
            }
        }
        return nullptr;
    }

    // A real press at a point of a control (the row's left part, off the scroll bar).
    void Press(UiLib::CControlUI* control, int dx = 20)
    {
        host.GetPaintManager().EnsureLayout();
        const RECT& rc = control->GetPos();
        POINT pt = {rc.left + dx, (rc.top + rc.bottom) / 2};
        host.PostMessageW(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        host.PostMessageW(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        host.PostMessageW(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        PumpMessages(30);
    }

    std::wstring Icon(NetbarServerItem* row) { return row->GetIconImage(); }

    ListHost host;
    NetbarServerList* all = nullptr;
};

}  // namespace

TEST_F(NetbarListTest, FunctionEntriesAndTheFirstGroupShowTheirRowsTheOthersAreCollapsed)
{
    Fill(MakeGroups(5, 3));
    EXPECT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:1+", L"WID:101", L"WID:102", L"WID:103", L"G:2",
                                         L"G:3", L"G:4", L"G:5"}),
              RowTexts(all, RowMarks::kShown));
    EXPECT_EQ(70, GroupRow(L"1")->GetFixedHeight());
    EXPECT_EQ(38, GroupRow(L"2")->GetFixedHeight());
    EXPECT_EQ(L"g1 [2/3]", GroupRow(L"1")->FindSubControl(L"NetBarItemNameInfo")->GetText());
    // Every group's netbars count, collapsed or not; the first row carries the highlight.
    auto* entry = static_cast<NetbarServerItem*>(all->GetItemAt(0));
    EXPECT_EQ(L"所有网吧数据 [15]", entry->GetName());
    EXPECT_TRUE(entry->IsHighlighted());
}

TEST_F(NetbarListTest, ANetbarInTwoGroupsCountsOnce)
{
    auto groups = MakeGroups(2, 2);
    groups[1].netbars.push_back(groups[0].netbars[0]);
    Fill(groups);
    EXPECT_EQ(L"所有网吧数据 [4]", static_cast<NetbarServerItem*>(all->GetItemAt(0))->GetName());
    EXPECT_EQ(4u, all->GetNetbarCount());
}

TEST_F(NetbarListTest, RowsShowTheirStatusIconAndInfo)
{
    NetbarGroupInfo group;
    group.id = L"9";
    group.name = L"g";
    struct Case {
        const wchar_t* gid;
        bool online;
        bool ok;
        const wchar_t* icon;
        int status;
    };
    const Case cases[] = {
        {L"1234", true, true, L"images\\icon_bar3_normal.png", NetbarServerItem::kOnline},
        {L"1235", true, false, L"images\\icon_bar3_error.png", NetbarServerItem::kFault},
        {L"1236", false, true, L"images\\icon_bar3_offline.png", NetbarServerItem::kOffline},
        {L"1237", false, false, L"images\\icon_bar3_offline.png", NetbarServerItem::kOffline},
    };
    for (const Case& c : cases) {
        NetbarInfo netbar;
        netbar.gid = c.gid;
        netbar.groupId = group.id;
        netbar.online = c.online;
        netbar.statusOk = c.ok;
        group.netbars.push_back(netbar);
    }
    Fill({group});
    for (const Case& c : cases) {
        NetbarServerItem* row = ItemWithGid(all, c.gid);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.icon, Icon(row));
        EXPECT_EQ(c.status, row->GetStatus());
        EXPECT_EQ(std::wstring(L"WID:") + c.gid, row->GetInfoText());
    }
    auto* allEntry = static_cast<NetbarServerItem*>(all->GetItemAt(0));
    auto* monitoring = static_cast<NetbarServerItem*>(all->GetItemAt(1));
    EXPECT_EQ(L"images\\icon_bar.png", Icon(allEntry));
    EXPECT_EQ(L"images\\icon_bar2.png", Icon(monitoring));
    EXPECT_EQ(L"0/0", monitoring->GetInfoText());
}

TEST_F(NetbarListTest, HighlightByNameWritesOnlyTheNamedFunctionEntry)
{
    auto groups = MakeGroups(1, 1);
    groups[0].netbars[0].name = L"Dovra";
    Fill(groups);
    all->HighlightByName(L"Dovra", L"2/5");
    all->HighlightByName(L"所有网吧数据", L"报警数据3条");
    auto* monitoring = static_cast<NetbarServerItem*>(all->GetItemAt(1));
    EXPECT_EQ(L"2/5", monitoring->GetInfoText());
    EXPECT_EQ(kCounterTextColour, monitoring->GetInfoColour());
    // Shown on screen: the label says the same.
    auto* info = static_cast<UiLib::CLabelUI*>(monitoring->FindSubControl(L"lblInfo"));
    EXPECT_EQ(L"2/5", info->GetText());
    EXPECT_EQ(kCounterTextColour, info->GetTextColor());
    EXPECT_EQ(L"报警数据3条", static_cast<NetbarServerItem*>(all->GetItemAt(0))->GetInfoText());
    NetbarServerItem* namesake = ItemWithGid(all, L"101");
    EXPECT_EQ(L"WID:101", namesake->GetInfoText());
    EXPECT_NE(kCounterTextColour, namesake->GetInfoColour());
}

TEST_F(NetbarListTest, FiltersShowAllAbnormalOrOfflineAndACollapseResetsThem)
{
    auto groups = MakeGroups(1, 6);  // 103 and 106 offline
    groups[0].netbars[1].statusOk = 0;  // 102 online with a fault
    groups[0].netbars[2].statusOk = 0;  // 103 offline: not abnormal
    Fill(groups);
    CNetbarServerGroup* group = GroupRow(L"1");
    auto* abnormal = group->FindSubControl(L"btnOnLineNetBarList");
    auto* offline = group->FindSubControl(L"btnOffLineBarList");
    auto* allButton = group->FindSubControl(L"btnAllNetBarList");

    Press(abnormal, 10);
    EXPECT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:1+", L"WID:101-", L"WID:102", L"WID:103-",
                                         L"WID:104-", L"WID:105-", L"WID:106-"}),
              RowTexts(all, RowMarks::kShown));
    EXPECT_EQ(L"images\\btn2_on.png", static_cast<UiLib::CButtonUI*>(abnormal)->GetNormalImage());
    EXPECT_EQ(L"images\\btn1_normal.png", static_cast<UiLib::CButtonUI*>(allButton)->GetNormalImage());

    Press(offline, 10);
    EXPECT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:1+", L"WID:101-", L"WID:102-", L"WID:103",
                                         L"WID:104-", L"WID:105-", L"WID:106"}),
              RowTexts(all, RowMarks::kShown));

    // Folding the group in and out brings every netbar back, the filter on all.
    Press(group->FindSubControl(L"NetBarItemNameInfo"));
    EXPECT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:1"}), RowTexts(all, RowMarks::kShown));
    EXPECT_EQ(L"images\\icon_triangle_up.png", group->FindSubControl(L"NetBarInfoGroupInfo")->GetBkImage());
    Press(group->FindSubControl(L"NetBarItemNameInfo"));
    EXPECT_EQ(9u, RowTexts(all, RowMarks::kShown).size());
    for (const std::wstring& text : RowTexts(all, RowMarks::kShown)) {
        EXPECT_EQ(std::wstring::npos, text.find(L'-')) << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(L"images\\btn1_on.png", static_cast<UiLib::CButtonUI*>(allButton)->GetNormalImage());
    EXPECT_EQ(L"images\\btn3_normal.png", static_cast<UiLib::CButtonUI*>(offline)->GetNormalImage());
}

TEST_F(NetbarListTest, GroupsSharingAnIdKeepTheirOwnRows)
{
    // A "mine" group may carry the id of a default group; its netbars are all offline.
    auto groups = MakeGroups(1, 3);
    NetbarGroupInfo mine;
    mine.id = groups[0].id;
    mine.name = L"mine";
    for (const wchar_t* gid : {L"201", L"202"}) {
        NetbarInfo netbar;
        netbar.gid = gid;
        netbar.groupId = mine.id;
        mine.netbars.push_back(netbar);
    }
    groups.push_back(mine);
    Fill(groups);
    const std::vector<std::wstring> entries = {L"报警数据0条", L"0/0"};
    auto rows = [&](std::vector<std::wstring> groupRows) {
        groupRows.insert(groupRows.begin(), entries.begin(), entries.end());
        return groupRows;
    };
    // The third group stands collapsed.
    ASSERT_EQ(rows({L"G:1+", L"WID:101", L"WID:102", L"WID:103", L"G:1"}), RowTexts(all, RowMarks::kShown));
    auto* defaultRow = static_cast<CNetbarServerGroup*>(all->GetItemAt(2));
    auto* mineRow = static_cast<CNetbarServerGroup*>(all->GetItemAt(6));

    mineRow->ExpandGroup();
    EXPECT_EQ(rows({L"G:1+", L"WID:101", L"WID:102", L"WID:103", L"G:1+", L"WID:201", L"WID:202"}),
              RowTexts(all, RowMarks::kShown));

    // The abnormal filter of one header hides none of the other's offline rows.
    Press(defaultRow->FindSubControl(L"btnOnLineNetBarList"), 10);
    EXPECT_EQ(rows({L"G:1+", L"WID:101-", L"WID:102-", L"WID:103-", L"G:1+", L"WID:201", L"WID:202"}),
              RowTexts(all, RowMarks::kShown));

    defaultRow->CollapseGroup();
    EXPECT_EQ(rows({L"G:1", L"G:1+", L"WID:201", L"WID:202"}), RowTexts(all, RowMarks::kShown));

    // Locating a gid expands the group that holds it, not every group of its id.
    mineRow->CollapseGroup();
    all->Search("202");
    EXPECT_EQ(rows({L"G:1", L"G:1+", L"WID:201", L"WID:202"}), RowTexts(all, RowMarks::kShown));
    EXPECT_TRUE(ItemWithGid(all, L"202")->IsHighlighted());
}

TEST_F(NetbarListTest, CollapsingAGroupInTheMiddleLeavesThePressedRowBelowSelected)
{
    Fill(MakeGroups(3, 3));
    GroupRow(L"2")->ExpandGroup();
    GroupRow(L"3")->ExpandGroup();
    GroupRow(L"2")->CollapseGroup();
    ASSERT_EQ((std::vector<std::wstring>{L"报警数据0条", L"0/0", L"G:1+", L"WID:101", L"WID:102", L"WID:103", L"G:2",
                                         L"G:3+", L"WID:301", L"WID:302", L"WID:303"}),
              RowTexts(all, RowMarks::kShown));
    NetbarServerItem* row = ItemWithGid(all, L"302");
    Press(row);
    EXPECT_EQ(9, all->GetCurSel());
    EXPECT_TRUE(row->IsSelected());
    EXPECT_EQ("single::302", host.opened.back());
}

TEST_F(NetbarListTest, ExpandingAGroupAboveAnotherInsertsItsRowsInOnePass)
{
    Fill(MakeGroups(2, 40));
    CNetbarServerGroup* upper = GroupRow(L"1");
    GroupRow(L"2")->ExpandGroup();
    upper->CollapseGroup();
    NetbarServerItem* pressed = ItemWithGid(all, L"203");  // on screen
    ASSERT_NE(nullptr, pressed);
    Press(pressed);
    ASSERT_TRUE(pressed->IsSelected());

    auto* counting = static_cast<CountingList*>(all);
    counting->singleInserts = counting->batchInserts = 0;
    upper->ExpandGroup();
    EXPECT_EQ(0, counting->singleInserts);
    EXPECT_EQ(1, counting->batchInserts);

    std::vector<std::wstring> expected = {L"报警数据0条", L"0/0"};
    for (const wchar_t* group : {L"1", L"2"}) {
        expected.push_back(std::wstring(L"G:") + group + L"+");
        for (int j = 1; j <= 40; ++j) {
            expected.push_back(std::wstring(L"WID:") + group + L"0" + std::to_wstring(j));
        }
    }
    EXPECT_EQ(expected, RowTexts(all, RowMarks::kShown));
    for (int i = 0; i < all->GetCount(); ++i) {
        EXPECT_EQ(i, all->GetItemIndex(all->GetItemAt(i))) << i;
    }
    // The selection moved down with its row.
    EXPECT_TRUE(pressed->IsSelected());
    EXPECT_EQ(all->GetItemIndex(pressed), all->GetCurSel());
}

TEST_F(NetbarListTest, SearchingAGidInACollapsedGroupExpandsHighlightsAndScrollsToIt)
{
    Fill(MakeGroups(20, 5));
    all->Search("702");
    CNetbarServerGroup* group = GroupRow(L"7");
    EXPECT_TRUE(group->IsExpanded());
    NetbarServerItem* row = ItemWithGid(all, L"702");
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->IsHighlighted());
    // Rows above: two entries, group 1 expanded with 5 rows, groups 2-6 collapsed, group 7, one row.
    const int y = 2 * 60 + 70 + 5 * 60 + 5 * 38 + 70 + 60;
    PumpMessages(250);
    EXPECT_EQ(y, all->GetScrollPos().cy);
    host.GetPaintManager().EnsureLayout();
    EXPECT_EQ(all->GetPos().top, row->GetPos().top);
}

TEST_F(NetbarListTest, SearchingAGidHiddenByAFilterHighlightsNothing)
{
    Fill(MakeGroups(30, 30));
    // Only the offline rows of group 1 stay: 103, 106, 109, ...
    CNetbarServerGroup::ApplyFilter(all, GroupRow(L"1"), CNetbarServerGroup::kFilterOffline);
    all->Search("101");
    EXPECT_FALSE(ItemWithGid(all, L"101")->IsHighlighted());
    EXPECT_EQ(kRowPlainColour, ItemWithGid(all, L"101")->GetLayoutColour());
    all->Search("1015");
    PumpMessages(250);
    EXPECT_TRUE(ItemWithGid(all, L"1015")->IsHighlighted());
    EXPECT_EQ(2 * 60 + 70 + 4 * 60, all->GetScrollPos().cy);  // hidden rows take no room
}

TEST_F(NetbarListTest, ClicksOpenPagesAndMoveTheOneHighlightAcrossLists)
{
    Fill(MakeGroups(1, 2));
    Press(all->GetItemAt(0));
    ASSERT_EQ(1u, host.posted.size());
    EXPECT_EQ(WM_MAIN_SHOW_DASHBOARD, host.posted[0]);
    Press(all->GetItemAt(1));
    EXPECT_EQ(std::vector<std::string>{"pending"}, host.opened);
    NetbarServerItem* first = ItemWithGid(all, L"101");
    Press(first);
    EXPECT_EQ("single::101", host.opened.back());
    EXPECT_TRUE(first->IsHighlighted());
    EXPECT_FALSE(static_cast<NetbarServerItem*>(all->GetItemAt(1))->IsHighlighted());

    // A row of another list takes the highlight away from the first.
    host.ShowPage(2);
    NetbarServerList* search = host.List(L"searchList");
    ASSERT_TRUE(search->AddNetbar(MakeGroups(1, 2)[0].netbars[1], nullptr, NetbarServerList::kAppend));
    host.GetPaintManager().EnsureLayout();
    Press(search->GetItemAt(0));
    EXPECT_EQ("single::102", host.opened.back());
    EXPECT_FALSE(first->IsHighlighted());
    EXPECT_EQ(kRowPlainColour, first->GetLayoutColour());
    EXPECT_TRUE(static_cast<NetbarServerItem*>(search->GetItemAt(0))->IsHighlighted());
}

TEST_F(NetbarListTest, HoverColoursKeepTheHighlightAndSpareTheScrollBarStrip)
{
    Fill(MakeGroups(1, 3));
    NetbarServerItem* marked = static_cast<NetbarServerItem*>(all->GetItemAt(0));
    ASSERT_TRUE(marked->IsHighlighted());
    NetbarServerItem* other = ItemWithGid(all, L"102");
    host.GetPaintManager().EnsureLayout();
    const RECT rc = other->GetPos();
    const int y = (rc.top + rc.bottom) / 2;
    // Entering over the scroll bar strip leaves the colour as it is.
    host.PostMessageW(WM_MOUSEMOVE, 0, MAKELPARAM(rc.right - 5, y));
    PumpMessages(20);
    EXPECT_EQ(kRowPlainColour, other->GetLayoutColour());
    host.PostMessageW(WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 30, y));
    PumpMessages(20);
    EXPECT_EQ(kRowHoverColour, other->GetLayoutColour());
    EXPECT_EQ(kRowHoverColour, other->FindSubControl(L"hrlLayout")->GetBkColor());
    EXPECT_TRUE(marked->IsHighlighted());
    EXPECT_EQ(kRowHighlightColour, marked->GetLayoutColour());
    host.PostMessageW(WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 30, rc.bottom + 200));
    PumpMessages(20);
    EXPECT_EQ(kRowPlainColour, other->GetLayoutColour());
}

TEST_F(NetbarListTest, TheHighlightLeavesWithItsRow)
{
    Fill(MakeGroups(1, 3));
    ItemWithGid(all, L"102")->SetItemBackground(kRowHighlightColour);
    ASSERT_NE(nullptr, NetbarServerItem::HighlightedRow());
    all->Remove(ItemWithGid(all, L"102"));
    EXPECT_EQ(nullptr, NetbarServerItem::HighlightedRow());

    ItemWithGid(all, L"103")->SetItemBackground(kRowHighlightColour);
    GroupRow(L"1")->CollapseGroup();
    EXPECT_EQ(nullptr, NetbarServerItem::HighlightedRow());

    Fill(MakeGroups(1, 3));
    ASSERT_NE(nullptr, NetbarServerItem::HighlightedRow());
    all->RemoveAll();
    EXPECT_EQ(nullptr, NetbarServerItem::HighlightedRow());
    // A later colour change takes the highlight off the row that holds it now, not off one gone.
    Fill(MakeGroups(1, 1));
    auto* entry = static_cast<NetbarServerItem*>(all->GetItemAt(0));
    ASSERT_TRUE(entry->IsHighlighted());
    NetbarServerItem* row = ItemWithGid(all, L"101");
    row->SetItemBackground(kRowHoverColour);
    EXPECT_EQ(nullptr, NetbarServerItem::HighlightedRow());
    EXPECT_EQ(kRowPlainColour, entry->GetLayoutColour());
    EXPECT_EQ(kRowHoverColour, row->GetLayoutColour());
}

TEST_F(NetbarListTest, SortedHistoryPutsTheLastClickedRowFirstWithTheHighlight)
{
    host.ShowPage(1);
    NetbarServerList* history = host.List(L"historyList");
    auto netbars = MakeGroups(1, 3)[0].netbars;
    for (const NetbarInfo& netbar : netbars) {
        ASSERT_TRUE(history->AddNetbar(netbar, nullptr, NetbarServerList::kInsertAtTop));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"WID:103", L"WID:102", L"WID:101"}), RowTexts(history, RowMarks::kShown));
    host.GetPaintManager().EnsureLayout();
    Press(history->GetItemAt(2));
    history->SortRows();
    EXPECT_EQ((std::vector<std::wstring>{L"WID:101", L"WID:103", L"WID:102"}), RowTexts(history, RowMarks::kShown));
    auto* top = static_cast<NetbarServerItem*>(history->GetItemAt(0));
    EXPECT_TRUE(top->IsHighlighted());
    EXPECT_EQ(kRowPlainColour, static_cast<NetbarServerItem*>(history->GetItemAt(1))->GetLayoutColour());
}

TEST_F(NetbarListTest, RowsBuildTheirControlsOnlyOnceShownAndShowWhatWasSetMeanwhile)
{
    host.ShowPage(2);
    NetbarServerList* search = host.List(L"searchList");
    auto netbars = MakeGroups(1, 3000)[0].netbars;
    for (const NetbarInfo& netbar : netbars) {
        ASSERT_TRUE(search->AddNetbar(netbar, nullptr, NetbarServerList::kAppend));
    }
    host.GetPaintManager().EnsureLayout();
    auto* first = static_cast<NetbarServerItem*>(search->GetItemAt(0));
    auto* last = static_cast<NetbarServerItem*>(search->GetItemAt(2999));
    EXPECT_TRUE(first->IsBuilt());
    EXPECT_FALSE(last->IsBuilt());
    int built = 0;
    for (int i = 0; i < search->GetCount(); ++i) {
        built += static_cast<NetbarServerItem*>(search->GetItemAt(i))->IsBuilt();
    }
    EXPECT_LT(built, 20);

    // Set while off screen, shown once scrolled to.
    last->SetItemBackground(kRowHighlightColour);
    EXPECT_TRUE(last->IsHighlighted());
    search->SetScrollPos(SIZE{0, search->GetScrollRange().cy});
    ASSERT_TRUE(last->IsBuilt());
    EXPECT_EQ(L"WID:" + netbars.back().gid, last->FindSubControl(L"lblInfo")->GetText());
    EXPECT_EQ(netbars.back().name, last->FindSubControl(L"lblName")->GetText());
    EXPECT_EQ(L"images\\icon_bar3_offline.png", last->FindSubControl(L"lblPCPrimary")->GetBkImage());
    EXPECT_EQ(kRowHighlightColour, last->FindSubControl(L"hrlLayout")->GetBkColor());
    EXPECT_EQ(last->GetPos().top, last->FindSubControl(L"hrlLayout")->GetPos().top);
}

