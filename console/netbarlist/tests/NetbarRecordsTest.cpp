// Netbar records, the function group and reading the service's group and abnormal lists.
#include <gtest/gtest.h>

#include "NetbarParsing.h"

namespace {

std::vector<std::wstring> Gids(const NetbarGroupInfo& group)
{
    std::vector<std::wstring> gids;
    for (const auto& netbar : group.netbars)
        gids.push_back(netbar.gid);
    return gids;
}

}  // namespace

TEST(NetbarRecords, DefaultsAndCopiesAreIndependent)
{
    NetbarInfo netbar;
    EXPECT_EQ(1, netbar.statusOk);
    EXPECT_EQ(0, netbar.online + netbar.functionEntry + netbar.reserved + netbar.reserved1 + netbar.reserved2);
    netbar.reserved1 = 7;
    netbar.name = L"a";
    NetbarInfo copy = netbar;
    copy.name += L"b";
    EXPECT_EQ(L"a", netbar.name);
    EXPECT_EQ(7, copy.reserved1);
}

TEST(NetbarRecords, FunctionGroupHoldsTheTwoEntries)
{
    NetbarGroupInfo group = MakeFunctionGroup();
    EXPECT_EQ(L"A5C07E39-1D64-4B2F-86E1-0F93D7B24C58", group.id);
    EXPECT_EQ(L"功能分组", group.name);
    EXPECT_EQ(0, group.count);
    ASSERT_EQ(2u, group.netbars.size());
    EXPECT_EQ(L"所有网吧数据", group.netbars[0].name);
    EXPECT_EQ(L"报警数据0条", group.netbars[0].gid);
    EXPECT_EQ(L"Dovra", group.netbars[1].name);
    EXPECT_EQ(L"0/0", group.netbars[1].gid);
    for (const auto& entry : group.netbars) {
        EXPECT_TRUE(entry.IsFunctionEntry());
        EXPECT_EQ(1, entry.functionEntry);
        EXPECT_EQ(0, entry.online);
        EXPECT_EQ(1, entry.statusOk);
    }
}

TEST(NetbarRecords, SequenceCountsOnFromWhereItIs)
{
    uint64_t first = NextNetbarSequence();
    EXPECT_EQ(first + 1, NextNetbarSequence());
    NetbarInfo older, newer;
    older.visitNumber = 5;
    newer.visitNumber = 9;
    EXPECT_TRUE(VisitedBefore(older, newer));
    EXPECT_FALSE(VisitedBefore(newer, older));
}

TEST(GroupList, OnlineNetbarsFirstAndCounted)
{
    auto groups = ParseGroupList(
        R"({"data":{"default_group":[{"group_name":"\u57ce\u4e1c","group_id":12,"netbar_list":[)"
        R"({"netbar_name":"a","gid":1,"online_status":false},)"
        R"({"netbar_name":"b","gid":2,"online_status":true},)"
        R"({"netbar_name":"c","gid":3,"online_status":true}]}]}})");
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(L"城东", groups[0].name);
    EXPECT_EQ(L"12", groups[0].id);
    EXPECT_EQ(2, groups[0].count);
    EXPECT_EQ((std::vector<std::wstring>{L"2", L"3", L"1"}), Gids(groups[0]));
    const NetbarInfo& b = groups[0].netbars[0];
    EXPECT_EQ(1, b.online);
    EXPECT_EQ(L"城东", b.groupName);
    EXPECT_EQ(L"12", b.groupId);
    EXPECT_EQ(L"b", b.name);
}

TEST(GroupList, ElementsLackingMembersAreSkipped)
{
    auto groups = ParseGroupList(
        R"({"data":{"default_group":[)"
        R"({"group_name":"no id","netbar_list":[]},)"
        R"({"group_name":"g","group_id":"1","netbar_list":[]},)"
        R"({"group_name":"ok","group_id":2,"netbar_list":[)"
        R"({"netbar_name":"x","gid":"5","online_status":true},)"
        R"({"netbar_name":"y","gid":6,"online_status":1},)"
        R"({"gid":7,"online_status":true},)"
        R"({"netbar_name":"z","gid":8,"online_status":false}]}]}})");
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(L"ok", groups[0].name);
    EXPECT_EQ(std::vector<std::wstring>{L"8"}, Gids(groups[0]));
    EXPECT_EQ(0, groups[0].count);
}

TEST(GroupList, ANetbarListThatIsNoArrayEndsTheDefaultGroupsButNotTheOwnGroups)
{
    auto groups = ParseGroupList(
        R"({"data":{"default_group":[)"
        R"({"group_name":"first","group_id":1,"netbar_list":[]},)"
        R"({"group_name":"broken","group_id":2,"netbar_list":{}},)"
        R"({"group_name":"never","group_id":3,"netbar_list":[]}],)"
        R"("mine_group":[{"group_name":"mine","group_id":4,"netbar_list":[)"
        R"({"netbar_name":"m1","gid":41,"online_status":true},{"netbar_name":"m2","gid":42}]}]}})");
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(L"first", groups[0].name);
    EXPECT_EQ(L"mine", groups[1].name);
    // Own groups keep the answer's order, every netbar offline, no count.
    EXPECT_EQ((std::vector<std::wstring>{L"41", L"42"}), Gids(groups[1]));
    EXPECT_EQ(0, groups[1].count);
    EXPECT_EQ(0, groups[1].netbars[0].online);
}

TEST(GroupList, UnusableAnswersGiveNoGroups)
{
    const char* cases[] = {
        "", "not json", "[]", R"({"data":[]})", R"({"data":{"default_group":{}}})",
        R"({"data":{"default_group":[]}})",
    };
    for (const char* text : cases)
        EXPECT_TRUE(ParseGroupList(text).empty()) << text;
    // Nesting far deeper than any stack allows is refused, not followed.
    std::string deep(200000, '[');
    EXPECT_TRUE(ParseGroupList(deep).empty());
    std::string huge(kMaxNetbarAnswerBytes + 1, ' ');
    EXPECT_TRUE(ParseGroupList(huge).empty());
}

TEST(AbnormalList, StringGidsOfObjectsInOrder)
{
    EXPECT_EQ((std::vector<std::string>{"7", "3"}),
              ParseAbnormalGids(R"({"data":[{"gid":"7"},5,{"gid":""},{"gid":9},{"x":1},{"gid":"3"}]})"));
    EXPECT_TRUE(ParseAbnormalGids(R"({"data":{"gid":"7"}})").empty());
    EXPECT_TRUE(ParseAbnormalGids("{").empty());
}
