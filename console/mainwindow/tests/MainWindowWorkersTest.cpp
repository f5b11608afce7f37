// The main window's workers through the clock seam and a scripted web service: the keep-alive
// rule, the daily restart and the refresh with its posted heap copies.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <sstream>
#include <thread>

#include "MainWindowSupport.h"
#include "MainWindowWorkers.h"
#include "OwnedMessage.h"
#include "WebApiClient.h"
#include "WindowMessages.h"

namespace {

// Answers from queues; an empty queue fails (no answer).
class ScriptedWebApi : public IMainWindowWebApi {
public:
    bool GetEventNetbar(std::string& answer) override { return Next(abnormal, answer); }
    bool ShowAllGroup(std::string& answer) override { return Next(groups, answer); }
    bool GetLogNum(int& num) override
    {
        // The hook runs before the queue is read, so a test that blocks in it holds the fetch with
        // its answer still unpopped.
        if (beforeLogNum) {
            beforeLogNum();
        }
        std::string text;
        const bool ok = Next(logNum, text);
        num = ok ? std::stoi(text) : 0;
        return ok;
    }
    bool GetEventNum(int& all, int& red) override
    {
        std::string text;
        const bool ok = Next(eventNum, text);
        // The script writes all before red: "9/2" gives all 9 and red 2. PostedMessages::Take
        // prints red first, so the same answer reads "2/9" there.
        all = ok ? std::stoi(text.substr(0, text.find('/'))) : 0;
        red = ok ? std::stoi(text.substr(text.find('/') + 1)) : 0;
        return ok;
    }
    int CheckWebToken() override
    {
        if (statuses.empty())
            return WebApiTokenInvalid;  // ends a keep-alive run that the case did not end
        const int status = statuses.front();
        statuses.pop_front();
        return status;
    }

    // "!" stands for a failed call.
    std::deque<std::string> abnormal, groups, logNum, eventNum;
    std::deque<int> statuses;
    // Runs as a counter fetch begins, on the fetching thread.
    std::function<void()> beforeLogNum;

private:
    // A "!" is used up by the call it fails: with {"!", "A2"} the first call fails and the second
    // answers A2. An empty entry is a successful answer with no text.
    static bool Next(std::deque<std::string>& queue, std::string& answer)
    {
        if (queue.empty())
            return false;
        const std::string next = queue.front();
        queue.pop_front();
        if (next == "!")
            return false;
        answer = next;
        return true;
    }
};

// A message-only window whose posted messages the test reads back, taking over the heap copies.
class PostedMessages {
public:
    // The window belongs to the thread that makes it, and PeekMessageW reads only the calling
    // thread's messages, so Take has to run on that thread; workers may post from others.
    PostedMessages() { m_hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); }
    ~PostedMessages() { DestroyWindow(m_hwnd); }
    HWND hwnd() const { return m_hwnd; }

    // Each message as text: "abnormal:<text>", "groups:<text>" or "groups:null", "counts:r/a/n",
    // "report", "close".
    std::vector<std::string> Take()
    {
        std::vector<std::string> seen;
        MSG msg;
        // Ends once nothing is queued instead of waiting. The messages are never dispatched, so
        // WM_CLOSE is only recorded and the window lives on for the next Take.
        while (PeekMessageW(&msg, m_hwnd, 0, 0, PM_REMOVE)) {
            switch (msg.message) {
            case WM_MAIN_ABNORMAL_NETBARS:
                seen.push_back("abnormal:" + *TakeOwnedCopy<std::string>(msg.message, msg.lParam));
                break;
            case WM_MAIN_GROUPS_LOADED: {
                auto text = TakeOwnedCopy<std::string>(msg.message, msg.lParam);
                seen.push_back("groups:" + (text ? *text : std::string("null")));
                break;
            }
            case WM_MAIN_PENDING_COUNTS: {
                auto counts = TakeOwnedCopy<PendingCounts>(msg.message, msg.lParam);
                seen.push_back("counts:" + std::to_string(counts->red) + "/" + std::to_string(counts->all) + "/" +
                               std::to_string(counts->num));
                break;
            }
            case WM_MAIN_REPORT_HISTORY:
                seen.push_back("report");
                break;
            case WM_CLOSE:
                seen.push_back("close");
                break;
            default:
                break;
            }
        }
        return seen;
    }

private:
    HWND m_hwnd = nullptr;
};

// The workers are given the members above them, so they are declared last: members are built in
// this order and destroyed in reverse.
struct WorkersFixture {
    FakeEnvironment environment;
    ScriptedWebApi webApi;
    PostedMessages posted;
    CMainWindowWorkers workers{environment, webApi, posted.hwnd()};
};

}  // namespace

TEST(TokenKeepAlive, StatusTable)
{
    struct Case {
        const char* what;
        std::vector<int> statuses;
        std::vector<std::string> posted;
    };
    const std::vector<std::string> restart = {"close"};
    // In the reset case the third failure in a row falls on check 9, and the restart comes without
    // a history report. In the long case reports follow checks 9 and 19, and the 403 then closes.
    const Case cases[] = {
        {"403 restarts at once", {403}, restart},
        {"three failures in a row", {0, 0, 0}, restart},
        {"any other status is a failure", {500, -1, 0}, restart},
        {"an HTML page (no status) counts too", {0, 401, 0}, restart},
        {"a 200 between failures resets the count", {0, 0, 200, 0, 0, 200, 0, 0, 0}, restart},
        {"the history report follows the 9th check, then every 10th",
         {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 403},
         {"report", "report", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkersFixture f;
        f.webApi.statuses.assign(c.statuses.begin(), c.statuses.end());
        // Runs on the test's own thread until the loop restarts the console. Had it gone past the
        // script, CheckWebToken would end it with WebApiTokenInvalid, but with more waits than
        // there are statuses, so the comparison of the waits would fail.
        f.workers.TokenKeepAlive();
        EXPECT_EQ(c.posted, f.posted.Take());
        // One wait of 2 minutes before each check, the product's own time.
        EXPECT_EQ(std::vector<uint32_t>(c.statuses.size(), 120000), f.environment.sleeps);
        EXPECT_EQ(std::vector<std::string>{"force_restart"}, f.environment.ownStarts);
    }
}

TEST(DailyRestart, AfterTwentyFourHoursStartsANewConsoleAndCloses)
{
    WorkersFixture f;
    f.workers.DailyRestart();
    // 24 * 60 * 60 * 1000 ms, asked for as one sleep.
    EXPECT_EQ(std::vector<uint32_t>{86400000}, f.environment.sleeps);
    EXPECT_EQ(std::vector<std::string>{"force_restart"}, f.environment.ownStarts);
    EXPECT_EQ(std::vector<std::string>{"close"}, f.posted.Take());
    EXPECT_NE(std::string::npos, LogText().find("[TesselMgr]连续运行达到24小时，强制退出!"));
}

// The rounds share one fixture and depend on their order, because the worker compares each answer
// with the abnormal and group texts it kept from earlier rounds. An unchanged group text is posted
// as null unless the abnormal list changed, which makes it post the groups again.
TEST(RefreshData, PostsCopiesOfWhatChanged)
{
    WorkersFixture f;
    struct Round {
        const char* what;
        std::vector<std::string> abnormal, groups, logNum, eventNum;
        std::vector<std::string> posted;
        std::vector<uint32_t> sleeps;
    };
    // The sleeps add up over the fetches. In the retry round one abnormal failure, two group
    // failures and one counter failure give 1 + 2 + 1 = 4 sleeps of 2000 ms. Three failures cost
    // the groups three sleeps but the abnormal list and the counters two. The empty group text is
    // remembered too, so G2 is posted again in the round after it.
    const Round rounds[] = {
        {"first refresh", {"A1"}, {"G1"}, {"4"}, {"9/2"}, {"abnormal:A1", "groups:G1", "counts:2/9/4"}, {}},
        {"nothing new: null, the list only re-searches", {"A1"}, {"G1"}, {"4"}, {"9/2"},
         {"groups:null", "counts:2/9/4"}, {}},
        {"a new abnormal list rebuilds the same groups", {"A2"}, {"G1"}, {"5"}, {"9/3"},
         {"abnormal:A2", "groups:G1", "counts:3/9/5"}, {}},
        {"retries after failures", {"!", "A2"}, {"!", "!", "G2"}, {"!", "5"}, {"9/3"},
         {"groups:G2", "counts:3/9/5"}, {2000, 2000, 2000, 2000}},
        {"groups failing three times post null, sleeping after each", {"A2"}, {"!", "!", "!"}, {"5"}, {"9/3"},
         {"groups:null", "counts:3/9/5"}, {2000, 2000, 2000}},
        {"abnormal failing three times posts nothing for it", {"!", "!", "!"}, {"G2"}, {"5"}, {"9/3"},
         {"groups:null", "counts:3/9/5"}, {2000, 2000}},
        {"an abnormal change with an empty group list posts the empty text", {"A3"}, {""}, {"5"}, {"9/3"},
         {"abnormal:A3", "groups:", "counts:3/9/5"}, {}},
        {"failed counters keep the labels", {"A3"}, {"G2"}, {"6"}, {"!", "!", "!"}, {"groups:G2"}, {2000, 2000}},
        {"a failed group fetch keeps the list: a new abnormal list marks the last groups", {"A4"},
         {"!", "!", "!"}, {"6"}, {"9/3"}, {"abnormal:A4", "groups:G2", "counts:3/9/6"}, {2000, 2000, 2000}},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        f.webApi.abnormal.assign(r.abnormal.begin(), r.abnormal.end());
        f.webApi.groups.assign(r.groups.begin(), r.groups.end());
        f.webApi.logNum.assign(r.logNum.begin(), r.logNum.end());
        f.webApi.eventNum.assign(r.eventNum.begin(), r.eventNum.end());
        f.environment.sleeps.clear();
        f.workers.RefreshData();
        EXPECT_EQ(r.posted, f.posted.Take());
        EXPECT_EQ(r.sleeps, f.environment.sleeps);
    }
}

TEST(RefreshData, PostedCopiesOutliveTheNextRefresh)
{
    // The window may read a posted text only after the worker refreshed again.
    WorkersFixture f;
    // With no counter answers scripted both counter fetches fail, and no counts message mixes with
    // the four expected.
    f.webApi.abnormal = {"A1", "A2"};
    f.webApi.groups = {"G1", "G2"};
    f.workers.RefreshData();
    // Nothing was read since the first refresh. Had the messages pointed at the worker's own
    // texts, the first pair would now show A2 and G2.
    f.workers.RefreshData();
    EXPECT_EQ((std::vector<std::string>{"abnormal:A1", "groups:G1", "abnormal:A2", "groups:G2"}), f.posted.Take());
}

// Each call takes one entry from both queues: "1" with "10/3" becomes 3/10/1 as red, all and num.
// Both records wait unread together, so a shared record would show the second call's numbers
// twice.
TEST(RefreshPendingNum, EachCallerPostsItsOwnRecord)
{
    WorkersFixture f;
    f.webApi.logNum = {"1", "2"};
    f.webApi.eventNum = {"10/3", "20/4"};
    EXPECT_FALSE(f.workers.RefreshPendingNum());
    EXPECT_FALSE(f.workers.RefreshPendingNum());
    EXPECT_EQ((std::vector<std::string>{"counts:3/10/1", "counts:4/20/2"}), f.posted.Take());
}

// The page asks for the counters again while a fetch is under way: the counters may have changed
// after that fetch began, so one more fetch follows it, however often the page asked meanwhile.
TEST(RefreshPendingNum, CallsDuringAFetchMakeOneMoreFetchAfterIt)
{
    WorkersFixture f;
    f.webApi.logNum = {"1", "2", "3"};
    f.webApi.eventNum = {"10/3", "20/4", "30/5"};
    HANDLE inFlight = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> fetches{0};
    f.webApi.beforeLogNum = [&] {
        // Only the first fetch stops here; the follow-up runs through. The 30 s limit ends a stuck
        // run.
        if (++fetches == 1) {
            SetEvent(inFlight);
            WaitForSingleObject(release, 30000);
        }
    };
    // The environment records the started worker without running it; RunWorker below runs it on a
    // thread the test controls.
    f.workers.RequestPendingNumRefresh();
    ASSERT_EQ(1u, f.environment.CountStarted("RefreshPendingNum"));
    std::thread worker([&] { f.environment.RunWorker("RefreshPendingNum"); });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inFlight, 30000));
    for (int i = 0; i < 3; ++i) {
        f.workers.RequestPendingNumRefresh();
    }
    SetEvent(release);
    worker.join();
    // Three calls made one further fetch, not three, and the start count stays at 1, so the same
    // worker made it. The third scripted answer stays unread.
    EXPECT_EQ(2, fetches.load());
    EXPECT_EQ(1u, f.environment.CountStarted("RefreshPendingNum"));
    EXPECT_EQ((std::vector<std::string>{"counts:3/10/1", "counts:4/20/2"}), f.posted.Take());
    // None runs now: the next call starts a fetch of its own.
    f.workers.RequestPendingNumRefresh();
    EXPECT_EQ(2u, f.environment.CountStarted("RefreshPendingNum"));
    CloseHandle(inFlight);
    CloseHandle(release);
}
