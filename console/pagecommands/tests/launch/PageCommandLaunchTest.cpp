// The remote page commands through the main window against the stand-in web service, with the
// stand-in viewer as tvnviewer.exe (tests/page_commands_test.py runs this from a folder of its
// own): the server roads on which a launch succeeds.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "Files.h"
#include "PageCommandSupport.h"
#include "ProcessWide.h"
#include "RemoteCodeFetch.h"
#include "StandInService.h"
#include "WindowTestSupport.h"

namespace {

// How many times the stand-in viewer started.
size_t ViewerStarts()
{
    std::ifstream lines(GetExeDir() + "\\tvnviewer.exe.starts");
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
    }
    return count;
}

size_t WaitForViewerStarts(size_t count)
{
    for (int i = 0; i < 200 && ViewerStarts() < count; ++i) {
        Sleep(50);
    }
    return ViewerStarts();
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// What the loading window said while it stood: noted from the main thread's loop until the test
// stops watching.
struct ShownTexts {
    std::set<std::wstring> texts;
    bool watching = true;
};

void WatchLoadingTexts(MainWindowUnderTest& main, std::shared_ptr<ShownTexts> shown)
{
    RunSoon(
        [&main, shown] {
            if (!shown->watching) {
                return;
            }
            if (HWND loading = main.window.GetLoadingWindow()) {
                shown->texts.insert(ControlText(loading, L"lblAbout"));
            }
            WatchLoadingTexts(main, shown);
        },
        20);
}

const wchar_t kCopiedText[] = L"复制远程码成功!";

class PageCommandLaunches : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        g_startupContext.SetRemoteServerIp("127.0.0.8");
        main = std::make_unique<MainWindowUnderTest>();
    }
    void TearDown() override { main.reset(); }

    // Runs the command; a loading window that never gets its answer is closed after 30 s (or
    // closeAfterMs) and counted. A launch through the stand-in service under a loaded machine has
    // taken more than 8 s.
    int Run(const std::wstring& json, DWORD closeAfterMs = 30000)
    {
        PostFrameCommand(main->hwnd(), json);
        return RunCommand(*main, closeAfterMs);
    }
    std::string LastRecord()
    {
        const auto queued = main->window.GetQueuedStatistics();
        return queued.empty() ? std::string() : queued.back();
    }

    std::unique_ptr<MainWindowUnderTest> main;
};

void ExpectParts(const std::string& record, const std::vector<const char*>& parts)
{
    for (const char* part : parts) {
        EXPECT_NE(std::string::npos, record.find(part)) << part << " in " << record;
    }
}

}  // namespace

TEST_F(PageCommandLaunches, AServerLaunchTellsItsLoadingWindowAndThePage)
{
    const size_t starts = ViewerStarts();
    EXPECT_EQ(0, Run(L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"1001\",\"type\":1,"
                     L"\"remote_type\":\"TightVnc\",\"server_code\":\"SRV-1\",\"pcname\":\"一号\","
                     L"\"logoData\":{\"netBarName\":\"N\\\"1\",\"info\":\"I\"}}}"))
        << "the loading window was left waiting";
    EXPECT_EQ(starts + 1, WaitForViewerStarts(starts + 1));
    ASSERT_EQ(1u, main->environment.pageCalls.size());
    rapidjson::Document answer = Parsed(main->environment.pageCalls.back().texts.front());
    const rapidjson::Value& pars = answer["pars"];
    EXPECT_EQ("success", Member(pars, "status"));
    EXPECT_EQ(Utf8("操作成功"), Member(pars, "message"));
    EXPECT_EQ("1001", Member(pars["data"], "gid"));
    EXPECT_EQ("N\"1", Member(pars["data"]["logoData"], "netBarName"));
    EXPECT_EQ("I ", Member(pars["data"]["logoData"], "info"));
    ExpectParts(LastRecord(), {"trv_gid=1001&", "pcname=%E4%B8%80%E5%8F%B7&", "terminal=1", "remotetype=TightVnc",
                               "result=1", "servercode=SRV-1&", "operation=1"});
}

// Only "copy" 1 copies: the loading window then says the code was copied, the code is on the
// clipboard, no viewer starts, the page gets nothing and the record's operation is 0. Any other
// value starts the viewer, and the loading window, the page and the record all say so.
TEST_F(PageCommandLaunches, OnlyCopyOneCopiesTheCodeAndEveryPartAgrees)
{
    struct Case {
        const char* copy;
        bool copies;
    };
    const Case cases[] = {{"0", false}, {"1", true}, {"2", false}, {"-1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("copy ") + c.copy);
        ASSERT_TRUE(CopyTextToClipboard("before"));
        const size_t starts = ViewerStarts();
        const size_t answers = main->environment.pageCalls.size();
        auto shown = std::make_shared<ShownTexts>();
        WatchLoadingTexts(*main, shown);
        const std::string copy = c.copy;
        EXPECT_EQ(0, Run(L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"1001\",\"type\":1,"
                         L"\"remote_type\":\"TightVnc\",\"server_code\":\"SRV-1\",\"copy\":" +
                             std::wstring(copy.begin(), copy.end()) + L"}}",
                         3000))
            << "the loading window was left waiting";
        shown->watching = false;
        EXPECT_EQ(c.copies, shown->texts.count(kCopiedText) == 1);
        ExpectParts(LastRecord(), {"trv_gid=1001&", "result=1", c.copies ? "operation=0" : "operation=1"});
        if (c.copies) {
            EXPECT_EQ("SrvMachine01#SrvPass#01", ClipboardText());
            EXPECT_EQ(answers, main->environment.pageCalls.size());
            Sleep(500);
            EXPECT_EQ(starts, ViewerStarts());
        } else {
            EXPECT_EQ("before", ClipboardText());
            EXPECT_EQ(starts + 1, WaitForViewerStarts(starts + 1));
            ASSERT_EQ(answers + 1, main->environment.pageCalls.size());
            rapidjson::Document answer = Parsed(main->environment.pageCalls.back().texts.front());
            EXPECT_EQ("success", Member(answer["pars"], "status"));
        }
    }
}

TEST_F(PageCommandLaunches, AServiceRefusalShowsItsTextInTheLaunchsOwnLoadingWindow)
{
    ScriptAnswer("clientapi/server/remote",
                 JsonAnswer(R"({"status":400,"info":"\u670d\u52a1\u5668\u4e0d\u5728\u7ebf"})"));
    PostFrameCommand(main->hwnd(), L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"1001\",\"type\":1,"
                                   L"\"remote_type\":\"TightVnc\",\"server_code\":\"SRV-1\","
                                   L"\"server_ip\":\"127.0.0.1\"}}");
    std::atomic<bool> done{false};
    std::thread command([&] {
        main->window.RunNextPageCall();
        done = true;
    });
    // Read inside the loading window's loop once the launch has ended; then the window is closed.
    std::wstring shown;
    int turns = 0;
    std::function<void()> look = [&] {
        HWND loading = main->window.GetLoadingWindow();
        if (done && loading) {
            shown = ControlText(loading, L"lblAbout");
            PostMessageW(loading, WM_CLOSE, 0, 0);
        } else if (++turns < 600) {
            RunSoon(look, 50);
        }
    };
    RunSoon(look, 50);
    EXPECT_TRUE(UiLib::Testing::PumpUntil(
        [&] { return done && !shown.empty() && !main->window.GetLoadingWindow(); }, 40000));
    command.join();
    EXPECT_EQ(L"服务器不在线", shown);
    ASSERT_EQ(1u, main->environment.pageCalls.size());
    EXPECT_EQ("fail", Member(Parsed(main->environment.pageCalls.back().texts.front())["pars"], "status"));
}
