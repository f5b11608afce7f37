// Run by tests/statistics_test.py beside the stand-in statistics server on 127.0.0.1:8888.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Http.h"
#include "LogWriter.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "Statistics.h"
#include "StatisticsQueue.h"
#include "SystemInfo.h"
#include "TextConvert.h"

namespace {
// Exercises the building of statistics records, the bounded queue that holds and retries them, and
// the reports that go out over HTTP. Record and most queue tests compare text in memory; the rest
// send to a server whose answer is set through control paths and whose last record and count are
// read back the same way. That answer and the remembered account outlive a single test, so a test
// that has the server refuse sets success again, and a test that stores an account clears it
// before ending. A new test should do likewise, or later ones start from its leftovers.
const char kCrashBase[] =
    "opt=put&mq=tarvo_crash&data=trv_gid=&mac=00-1A-2B-3C-4D-5E&pcname=%E7%BD%91%E5%90%A7%E4%B8%80%E5%8F%B7"
    "&trv_bootid=B00D&terminal=1&mobile=13800000000&ServerCode=&ip=192.168.1.5&aid=";

// The Chinese computer name and the spaces in the system name are there so that percent-encoding
// shows in the expected texts. The source has to stay UTF-8: 网 must reach the encoder as the bytes
// that give %E7%BD%91.
ConsoleIdentity SampleIdentity()
{
    ConsoleIdentity identity;
    identity.account = "13800000000";
    identity.ip = "192.168.1.5";
    identity.mac = "00-1A-2B-3C-4D-5E";
    identity.pcName = "网吧一号";
    identity.osName = "Microsoft Windows 7 build 7601 64bit";
    identity.version = "2.1.8.8";
    return identity;
}

// The result of HttpGet is not looked at, so callers judge by the returned text alone. The control
// path goes to the same base address the statistics use.
std::string Control(const std::string& path)
{
    std::string body;
    HttpGet(path, StatisticsBase(GetSettings().statisticsHost), body);
    return body;
}

// The server counts on across tests, so callers compare with an earlier reading and not with a
// fixed number. A reply that doesn't start with a number makes stoi throw, which fails the test.
int RecordCount()
{
    return std::stoi(Control("__count"));
}

// The body travels as part of a request path, hence already percent-escaped. Leaving out the
// status sets it back to 200, which also undoes an earlier 500. A failed ASSERT returns from this
// helper only; the calling test carries on.
void ServerAnswers(const std::string& escapedBody, int status = 200)
{
    ASSERT_EQ("ok", Control("__answer/" + escapedBody));
    ASSERT_EQ("ok", Control("__status/" + std::to_string(status)));
}

std::string BootIdOfThisMachine(const ConsoleIdentity& identity)
{
    return GetBootId("", UrlEncodeUtf8(identity.mac));
}

// The day's log from mark on; mark moves to its end.
std::string LogSince(size_t& mark)
{
    // Binary mode keeps the size in step with the bytes in the file, since mark is a byte offset.
    std::ifstream in(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A log shorter than mark, such as a newly begun one, gives an empty text here; substr with a
    // start past the end would throw.
    const std::string since = text.size() > mark ? text.substr(mark) : std::string();
    mark = text.size();
    return since;
}

// Both texts stop at the opening bracket so that a test can append a record's queue name and "]".
// The closing bracket keeps p1 from matching a longer name such as p10. They have to equal the
// logged wording byte for byte.
const char kGaveWayLine[] = "[Statistics]统计队列已满,丢弃最早的页面统计记录[";
const char kRefusedLine[] = "[Statistics]统计队列已满,统计记录未入队[";
}

TEST(StatisticsRecordTest, ConsoleReportsListTheirMembersInOrderWithTheirEncoding)
{
    const ConsoleIdentity identity = SampleIdentity();
    // The literals pin the order of members, which differs between the records: here mobile stands
    // before terminal, in the activity and crash records after it.
    EXPECT_EQ("opt=put&mq=tarvo_verinfo&data=trv_gid=&mac=00-1A-2B-3C-4D-5E"
              "&pcname=%E7%BD%91%E5%90%A7%E4%B8%80%E5%8F%B7&trv_bootid=B00D&mobile=13800000000&terminal=1"
              "&ServerCode=&ip=192.168.1.5&ver=2.1.8.8&aid=",
              VersionInfoRecord(identity, "B00D"));
    // 4102444800 is above 2147483647, so a time squeezed into a signed 32-bit number would show up
    // here.
    EXPECT_EQ("opt=put&mq=tarvo_active&data=trv_gid=&mac=00-1A-2B-3C-4D-5E"
              "&pcname=%E7%BD%91%E5%90%A7%E4%B8%80%E5%8F%B7&trv_bootid=B00D&terminal=1&mobile=13800000000"
              "&ServerCode=&ip=192.168.1.5&ver=2.1.8.8&time=4102444800",
              ActivityRecord(identity, "B00D", 4102444800LL));
    // The reason goes in as it is, with raw brackets and bar, while the spaces of the system name
    // become %20.
    EXPECT_EQ(std::string(kCrashBase) +
                  "&os=Microsoft%20Windows%207%20build%207601%2064bit&ver=2.1.8.8&reason=[c0000005|401000]"
                  "&time=1700000000",
              CrashRecord(identity, "B00D", "[c0000005|401000]", 1700000000));
}

TEST(StatisticsRecordTest, CrashReportIsBuiltWithoutAnAccount)
{
    ConsoleIdentity identity = SampleIdentity();
    identity.account.clear();
    // An empty account leaves the member in place with no value, so the members after it keep
    // their order.
    EXPECT_NE(std::string::npos, CrashRecord(identity, "B", "[1|2]", 0).find("&mobile=&ServerCode="));
}

TEST(StatisticsRecordTest, RemoteUsageEncodesEveryValueFromOutside)
{
    struct Case {
        RemoteUsage usage;
        std::string expected;
    };
    // The first time is 2^64 - 1, which a signed 64-bit number could not print. The last flag is
    // written inverted: false gives operation=1 and true gives operation=0. The expected texts
    // have no "opt=put&", because the queue adds it.
    const std::vector<Case> cases = {
        {{"G100", "00-AA-BB-CC-DD-EE", "收银台", "13800000000", 2, "Tight Vnc", "2.1.8.8", 18446744073709551615ULL,
          true, "", false},
         "mq=tarvo_remote&data=trv_gid=G100&mac=00-AA-BB-CC-DD-EE&pcname=%E6%94%B6%E9%93%B6%E5%8F%B0"
         "&trv_bootid=B00D&mobile=13800000000&terminal=2&remotetype=Tight%20Vnc&ver=2.1.8.8"
         "&time=18446744073709551615&result=1&servercode=&operation=1"},
        {{"G7", "", "SRV", "acc", 1, "远程", "2.1.8.8", 0, false, "S01", true},
         "mq=tarvo_remote&data=trv_gid=G7&mac=&pcname=SRV&trv_bootid=B00D&mobile=acc&terminal=1"
         "&remotetype=%E8%BF%9C%E7%A8%8B&ver=2.1.8.8&time=0&result=0&servercode=S01&operation=0"},
        // Page values that would add members or end the address stay inside their own member.
        {{"1&result=1", "AA BB#", "PC", "微信登陆", 1, "TightVnc", "2.1.8.8", 5, false, "S?1/x&operation=0", false},
         "mq=tarvo_remote&data=trv_gid=1%26result%3D1&mac=AA%20BB%23&pcname=PC&trv_bootid=B00D"
         "&mobile=%E5%BE%AE%E4%BF%A1%E7%99%BB%E9%99%86&terminal=1&remotetype=TightVnc&ver=2.1.8.8&time=5&result=0"
         "&servercode=S%3F1%2Fx%26operation%3D0&operation=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RemoteUsageRecord(c.usage, "B00D"));
}

// The remembered account is the operator's text: characters that would add a member, end the
// address or make it malformed stay inside "mobile", in every console report.
TEST(StatisticsRecordTest, ConsoleReportsEncodeTheAccount)
{
    ConsoleIdentity identity = SampleIdentity();
    identity.account = "a&ver=9 #b%c?微";
    // The "&" on both sides makes the search match the whole value. A percent sign in the account
    // becomes %25, so "b%c" turns into "b%25c" and can't be read as an escape.
    const std::string mobile = "mobile=a%26ver%3D9%20%23b%25c%3F%E5%BE%AE&";
    const std::string records[] = {
        VersionInfoRecord(identity, "B00D"),
        ActivityRecord(identity, "B00D", 1),
        CrashRecord(identity, "B00D", "[1|2]", 1),
    };
    for (const std::string& record : records) {
        EXPECT_NE(std::string::npos, record.find("&" + mobile)) << record;
        // This looks at the whole record, so an unencoded space in the system name of the crash
        // record would fail it too.
        EXPECT_EQ(std::string::npos, record.find_first_of(" #?")) << record;
    }
}

TEST(StatisticsRecordTest, CrashReasonIsLowerCaseHexWithoutLeadingZeros)
{
    struct Case {
        DWORD code;
        uintptr_t address;
        const char* expected;
    };
    // A zero address still prints one digit. The last address needs more than 32 bits, and as
    // brace initialisation doesn't narrow, the table compiles only where uintptr_t is wide enough.
    const Case cases[] = {
        {0xC0000005, 0x401000, "[c0000005|401000]"},
        {0x80000003, 0, "[80000003|0]"},
        {0xE06D7363, 0x7FF6ABCD0010ULL, "[e06d7363|7ff6abcd0010]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CrashReason(c.code, reinterpret_cast<const void*>(c.address)));
}

TEST(StatisticsQueueTest, QueuesPrefixedRecordsAndIgnoresEmptyOnes)
{
    CStatisticsQueue queue;
    EXPECT_FALSE(queue.Queue(""));
    EXPECT_TRUE(queue.Queue("mq=tarvo_remote&data=trv_gid=G1"));
    EXPECT_EQ(std::deque<std::string>{"opt=put&mq=tarvo_remote&data=trv_gid=G1"}, queue.Entries());
}

TEST(StatisticsQueueTest, RefusedEntryWaitsForTheNextPassWithoutBlockingOthers)
{
    CStatisticsQueue queue;
    for (const char* record : {"A", "B", "C"})
        queue.Queue(record);
    std::vector<std::string> tried;
    // A is refused once and C every time, which separates an entry that recovers from one that
    // stays in the queue.
    bool refuseA = true;
    const auto deliver = [&](const std::string& record) {
        tried.push_back(record);
        if (record == "opt=put&A" && refuseA) {
            refuseA = false;
            return false;
        }
        return record != "opt=put&C";
    };
    // One cycle offers at most one entry, and the queue remembers its position between calls.
    // After a refusal it moves on; after a delivery the next entry slides into the freed place, so
    // the position stays.
    for (int cycle = 0; cycle < 6; ++cycle)
        queue.SendCycle(deliver);
    // A refused; B delivered; C refused; past the end (nothing tried); A delivered; C refused again.
    EXPECT_EQ((std::vector<std::string>{"opt=put&A", "opt=put&B", "opt=put&C", "opt=put&A", "opt=put&C"}), tried);
    EXPECT_EQ(std::deque<std::string>{"opt=put&C"}, queue.Entries());
}

// A page can queue records in a loop: past the bound of records or bytes a record is refused, and
// each delivery makes room again for what it held.
TEST(StatisticsQueueTest, RecordsPastTheBoundAreRefusedUntilDeliveriesMakeRoom)
{
    const std::string entry = "opt=put&" + std::string(92, 'r');  // 100 bytes
    struct Case {
        const char* what;
        size_t maxEntries;
        size_t maxBytes;
    };
    // Each case lets one bound decide and keeps the other out of reach. In the second the limit is
    // 3 * 100 + 50 = 350 bytes: three entries take 300, and a fourth would need 400.
    const Case cases[] = {
        {"records", 3, 10000},
        {"bytes", 100, 3 * entry.size() + entry.size() / 2},
    };
    for (const Case& c : cases) {
        CStatisticsQueue queue(c.maxEntries, c.maxBytes);
        // Queue puts the 8 characters of "opt=put&" in front itself, so they are cut off here to
        // end up with 100 bytes again.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(queue.Queue(entry.substr(8))) << c.what << i;
        EXPECT_FALSE(queue.Queue(entry.substr(8))) << c.what;
        EXPECT_EQ(3u, queue.Entries().size()) << c.what;
        // Each delivery must free exactly one place: one record fits and the next is refused. Four
        // rounds go past the three original entries, so records queued during the loop have to
        // give their room back as well.
        for (int round = 0; round < 4; ++round) {
            queue.SendCycle([](const std::string&) { return true; });
            EXPECT_TRUE(queue.Queue(entry.substr(8))) << c.what << round;
            EXPECT_FALSE(queue.Queue(entry.substr(8))) << c.what << round;
        }
        // A refused delivery keeps its room taken.
        queue.SendCycle([](const std::string&) { return false; });
        EXPECT_FALSE(queue.Queue(entry.substr(8))) << c.what;
    }
    CStatisticsQueue queue(100, 150);
    // The prefix counts towards the bound: 150 characters become 158 bytes against 150. The record
    // accepted next shows that a refusal leaves no bytes booked.
    EXPECT_FALSE(queue.Queue(std::string(150, 'x'))) << "a record larger than the whole";
    EXPECT_TRUE(queue.Queue("small"));
}

// "c<n>" the console's own record, "p<n>" a page's, each 100 bytes queued; "P<n>" a page's of 300.
// A record's queue name is its own name, which the log lines carry.
TEST(StatisticsQueueTest, PageRecordsKeepToTheirShareAndGiveWayToTheConsolesOwn)
{
    struct Case {
        const char* what;
        size_t maxEntries;
        size_t maxBytes;
        // Names in the order they are queued. Of these, refused lists those whose call returned
        // false, gaveWay those accepted and later dropped, and left what remains in queue order.
        std::vector<std::string> queued;
        std::vector<std::string> refused;
        std::vector<std::string> gaveWay;
        std::vector<std::string> left;
    };
    // Page records get half of either bound: 2 of 4 entries, or 200 of 400 bytes. In the second
    // case p1, p2 and c1 take 300 bytes; p3 would fit the total but bring the page records to 300,
    // so p1 goes. In the fifth, c1, c2, c3 and p1 fill all four places, so p2 replaces p1 although
    // the page holds just one.
    const Case cases[] = {
        {"past their share in records the oldest page records give way", 4, 10000, {"p1", "p2", "p3", "p4"}, {},
         {"p1", "p2"}, {"p3", "p4"}},
        {"past their share in bytes", 100, 400, {"p1", "p2", "c1", "p3"}, {}, {"p1"}, {"p2", "c1", "p3"}},
        {"the console's own take the room page records hold", 4, 10000, {"p1", "p2", "c1", "c2", "c3", "c4"}, {},
         {"p1", "p2"}, {"c1", "c2", "c3", "c4"}},
        {"the same in bytes", 100, 400, {"p1", "p2", "c1", "c2", "c3"}, {}, {"p1"}, {"p2", "c1", "c2", "c3"}},
        {"a page record where the console's own leave less than its share", 4, 10000, {"c1", "c2", "c3", "p1", "p2"},
         {}, {"p1"}, {"c1", "c2", "c3", "p2"}},
        {"full of the console's own, the next record of either kind is refused", 4, 10000,
         {"c1", "c2", "c3", "c4", "c5", "p1"}, {"c5", "p1"}, {}, {"c1", "c2", "c3", "c4"}},
        {"a page record larger than its share pushes out nothing", 100, 400, {"p1", "c1", "P1"}, {"P1"}, {},
         {"p1", "c1"}},
    };
    size_t logMark = 0;
    // Moves the mark past lines logged by earlier tests, which would otherwise count towards the
    // first case.
    LogSince(logMark);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStatisticsQueue queue(c.maxEntries, c.maxBytes);
        std::vector<std::string> refused;
        for (const std::string& name : c.queued) {
            const size_t size = name[0] == 'P' ? 300 : 100;
            // The 17 is "opt=put&" (8) plus "mq=" (3) plus "&data=" (6). For p1 that leaves 100 -
            // 17 - 2 = 81 filler characters, and the queued entry comes to 100 bytes.
            const std::string record = "mq=" + name + "&data=" + std::string(size - 17 - name.size(), 'x');
            if (!(name[0] == 'c' ? queue.Queue(record) : queue.QueuePageRecord(record)))
                refused.push_back(name);
        }
        EXPECT_EQ(c.refused, refused);
        std::vector<std::string> left;
        // "opt=put&mq=" is 11 characters long, so the name runs from there to the next "&".
        for (const std::string& entry : queue.Entries())
            left.push_back(entry.substr(11, entry.find('&', 11) - 11));
        EXPECT_EQ(c.left, left);
        const std::string log = LogSince(logMark);
        for (const std::string& name : c.gaveWay)
            EXPECT_NE(std::string::npos, log.find(kGaveWayLine + name + "]")) << name;
        for (const std::string& name : c.refused)
            EXPECT_NE(std::string::npos, log.find(kRefusedLine + name + "]")) << name;
        // Demands one log line per dropped or refused record and no others, so a drop logged twice
        // or an unexpected one fails even when the names above were found.
        EXPECT_EQ(c.gaveWay.size() + c.refused.size(), static_cast<size_t>(std::count(log.begin(), log.end(), '\n')))
            << log;
    }
}

// Page records may leave from anywhere in the queue, also the one being delivered.
TEST(StatisticsQueueTest, APageRecordThatGaveWayDuringItsDeliveryTakesNoOtherWithIt)
{
    // With four places the page share is two, so p3 pushes out p1 while p1 is still being
    // delivered.
    CStatisticsQueue queue(4, 10000);
    queue.QueuePageRecord("p1");
    queue.Queue("c1");
    std::vector<std::string> tried;
    // The callback adds to the queue that is calling it, so SendCycle must cope with entries
    // coming and going during a delivery, its own included.
    queue.SendCycle([&](const std::string& record) {
        tried.push_back(record);
        queue.QueuePageRecord("p2");
        queue.QueuePageRecord("p3");  // p1 gives way
        return true;
    });
    // The delivery succeeded, but its entry had already left. Removing whatever now stands at that
    // position would lose c1.
    EXPECT_EQ((std::deque<std::string>{"opt=put&c1", "opt=put&p2", "opt=put&p3"}), queue.Entries());
    queue.SendCycle([&](const std::string& record) {
        tried.push_back(record);
        return false;
    });
    // The second cycle has to offer c1, which moved to the front when p1 left; a position not
    // moved back with it would skip to p2.
    EXPECT_EQ((std::vector<std::string>{"opt=put&p1", "opt=put&c1"}), tried);
}

// A page queues records the server never takes, more than the queue holds; a remote launch's usage
// record queued after them reaches the server once it takes records again.
TEST(StatisticsQueueTest, AUsageRecordReachesTheServerPastWhatAPageQueued)
{
    CStatisticsQueue queue;
    ServerAnswers("refused");
    // Forty more than fit, so the oldest page records must give way for each call to return true.
    const size_t pageRecords = CStatisticsQueue::kMaxEntries + 40;
    for (size_t i = 0; i < pageRecords; ++i) {
        ASSERT_TRUE(queue.QueuePageRecord("mq=tarvo_page&data=n=" + std::to_string(i))) << i;
        // A refused delivery after every record keeps the send position moving while entries drop
        // out in front of it.
        queue.SendCycle(PutStatistics);
    }
    RemoteUsage usage;
    usage.gid = "G-after-the-page";
    usage.terminal = kServerTerminal;
    usage.remoteType = "TightVnc";
    const std::string record = RemoteUsageRecord(usage, "B00D");
    ASSERT_TRUE(queue.Queue(record)) << "the console's own record was refused";

    ServerAnswers("ERROR_PUT_SUCCESS");
    bool reached = false;
    // A full pass takes at most one cycle per entry plus one past the end. Allowing two passes
    // reaches the record wherever the position stood when the server began to accept.
    for (size_t cycle = 0; cycle < 2 * (CStatisticsQueue::kMaxEntries + 1) && !reached; ++cycle) {
        queue.SendCycle([&](const std::string& entry) {
            const bool delivered = PutStatistics(entry);
            // Set only when this very record was accepted; the loop then stops, so nothing sent
            // later replaces it as the server's last record.
            reached = delivered && entry == "opt=put&" + record;
            return delivered;
        });
    }
    ASSERT_TRUE(reached);
    EXPECT_EQ("opt=put&" + record, Control("__last"));
}

TEST(StatisticsDeliveryTest, OnlyTheExactAnswerCountsAsDelivered)
{
    struct Case {
        const char* escapedBody;
        int status;
        bool delivered;
    };
    const Case cases[] = {
        {"ERROR_PUT_SUCCESS", 200, true},
        {"ERROR_PUT_SUCCESS", 500, true}, // the status is not looked at
        {"ERROR_PUT_SUCCESS%20", 200, false},
        {"error_put_success", 200, false},
        {"ERROR_PUT_FAILED", 200, false},
        {"", 200, false},
    };
    for (const Case& c : cases) {
        ServerAnswers(c.escapedBody, c.status);
        EXPECT_EQ(c.delivered, PutStatistics("opt=put&mq=test&data=a=1")) << c.escapedBody << " " << c.status;
    }
    ServerAnswers("ERROR_PUT_SUCCESS");
}

TEST(StatisticsDeliveryTest, RecordIsTheWholePath)
{
    ServerAnswers("ERROR_PUT_SUCCESS");
    const std::string record = VersionInfoRecord(SampleIdentity(), "B00D");
    ASSERT_TRUE(PutStatistics(record));
    // Equality also shows that the record isn't encoded a second time on its way, which would turn
    // %E7 into %25E7.
    EXPECT_EQ(record, Control("__last"));
}

TEST(StatisticsDeliveryTest, NoServerIsNotDelivered)
{
    // Takes the address as an argument, so the stored server setting stays untouched. Nothing is
    // expected to listen on port 1.
    EXPECT_FALSE(PutStatisticsTo(StatisticsBase("127.0.0.1:1"), "opt=put&mq=test&data=a=1"));
}

TEST(StatisticsReportTest, VersionAndActivityNeedARememberedAccount)
{
    ServerAnswers("ERROR_PUT_SUCCESS");
    ASSERT_TRUE(WriteSetting(L"usrenameMgr", ""));
    // The server would accept a record now, so false together with an unchanged count means that
    // nothing was sent.
    const int before = RecordCount();
    EXPECT_FALSE(ReportVersionInfo());
    EXPECT_FALSE(ReportActivity());
    EXPECT_EQ(before, RecordCount());

    ASSERT_TRUE(WriteSetting(L"usrenameMgr", "13800000000"));
    // Read after the account is stored, because the expected records below are built from it.
    const ConsoleIdentity identity = CurrentConsoleIdentity(false);
    ASSERT_EQ("13800000000", identity.account);
    // The console's version constant; this test program has no version resource to read.
    EXPECT_EQ("2.1.8.8", identity.version);
    EXPECT_TRUE(ReportVersionInfo());
    EXPECT_EQ(VersionInfoRecord(identity, BootIdOfThisMachine(identity)), Control("__last"));
    EXPECT_NE(std::string::npos, Control("__last").find("&ver=2.1.8.8&aid="));
    EXPECT_TRUE(ReportActivity());
    const std::string activity = Control("__last");
    // The sending time can't be known beforehand. Built with time 0 the record ends in "time=0";
    // without its last character it must equal the start of what was sent.
    const std::string expectedStart = ActivityRecord(identity, BootIdOfThisMachine(identity), 0);
    EXPECT_EQ(expectedStart.substr(0, expectedStart.size() - 1), activity.substr(0, expectedStart.size() - 1));
    // The time is the last member, so the digits after the last "=" are the whole value. The lower
    // limit rules out a zero or unset clock.
    EXPECT_GT(std::stoll(activity.substr(activity.rfind('=') + 1)), 1700000000LL);

    ServerAnswers("refused");
    EXPECT_FALSE(ReportVersionInfo());
    ServerAnswers("ERROR_PUT_SUCCESS");
    ASSERT_TRUE(WriteSetting(L"usrenameMgr", ""));
}

TEST(StatisticsReportTest, AnAccountWithAddressCharactersIsDeliveredInItsMember)
{
    ServerAnswers("ERROR_PUT_SUCCESS");
    ASSERT_TRUE(WriteSetting(L"usrenameMgr", "138 0&x=1#y%z?"));
    const char mobile[] = "&mobile=138%200%26x%3D1%23y%25z%3F&";
    EXPECT_TRUE(ReportVersionInfo());
    EXPECT_NE(std::string::npos, Control("__last").find(mobile)) << Control("__last");
    EXPECT_TRUE(ReportActivity());
    EXPECT_NE(std::string::npos, Control("__last").find(mobile)) << Control("__last");
    const int before = RecordCount();
    ReportCrash(0xC0000005, nullptr);
    // ReportCrash is judged by the count. Without this check a crash record that never arrived
    // would go unnoticed, since the activity record still held as the last one carries the same
    // mobile member.
    EXPECT_EQ(before + 1, RecordCount());
    EXPECT_NE(std::string::npos, Control("__last").find(mobile)) << Control("__last");
    ASSERT_TRUE(WriteSetting(L"usrenameMgr", ""));
}

TEST(StatisticsReportTest, CrashIsTriedThreeTimesUntilDelivered)
{
    ASSERT_TRUE(WriteSetting(L"usrenameMgr", ""));
    ServerAnswers("ERROR_PUT_SUCCESS");
    int before = RecordCount();
    // The address is only printed into the reason, so a made-up one will do.
    ReportCrash(0xC0000005, reinterpret_cast<const void*>(0x1234));
    // One more record, not three: an accepted attempt ends the retries.
    EXPECT_EQ(before + 1, RecordCount());
    const std::string crash = Control("__last");
    // Computer name, address and time differ by machine and run, so the record is checked in
    // pieces, with 0 pinning the first piece to its start.
    EXPECT_EQ(0u, crash.find("opt=put&mq=tarvo_crash&data=trv_gid=&mac="));
    EXPECT_NE(std::string::npos, crash.find("&mobile=&ServerCode=&ip="));
    EXPECT_NE(std::string::npos, crash.find("&os=" + UrlEncodeUtf8(GetOsName()) + "&ver=2.1.8.8&"));
    EXPECT_NE(std::string::npos, crash.find("&reason=[c0000005|1234]&time="));

    ServerAnswers("refused");
    before = RecordCount();
    ReportCrash(0xC0000005, nullptr);
    // The server counts refused records too, which makes the three attempts visible.
    EXPECT_EQ(before + 3, RecordCount());
    ServerAnswers("ERROR_PUT_SUCCESS");
}
