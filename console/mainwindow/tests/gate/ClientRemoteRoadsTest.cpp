// The main window's client remote roads end to end: the real gate receiver on the gate's fixed
// ports against the stand-in gate, the stand-in web service, agents and statistics server, and
// the stand-in tools beside this executable (tests/client_remote_roads_test.py sets them up).
// One window serves every case, registered once, its launch threads and statistics sender live.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "Files.h"
#include "GateProtocol.h"
#include "Http.h"
#include "MainWindowSupport.h"
#include "NetbarAgent.h"
#include "OwnedMessage.h"
#include "ProcessWide.h"
#include "StandInService.h"
#include "TextConvert.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;
using UiLib::Testing::PumpUntil;

namespace {

// What the stand-in gate forwards for every command 14 (its --auth-code).
const char kForwardedMachine[] = "987654321";
const char kForwardedPassword[] = "Pw0rd";
const char kRelay[] = "127.0.0.8";
// The stand-in web service's client code "CliMachine#CliPass77".
const char kClientMachine[] = "CliMachine";
const char kClientPassword[] = "CliPass77";
const char kAgentHost[] = "127.0.0.1";
constexpr DWORD kRoadTimeoutMs = 20000;
constexpr DWORD kRegisterTimeoutMs = 60000;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string InstallPath(const char* relative) { return GetExeDir() + "\\" + relative; }

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadWhole(path));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Pumps the window's thread until done() holds or the road's time is out.
bool PumpUntilDone(const std::function<bool()>& done, DWORD timeoutMs = kRoadTimeoutMs)
{
    return PumpUntil(done, timeoutMs);
}

// The arguments of start number count of a stand-in tool (after its quoted path), or "<none>".
std::string WaitForStart(const char* tool, size_t count)
{
    std::string arguments = "<none>";
    PumpUntilDone([&] {
        const std::vector<std::string> starts = Lines(InstallPath(tool) + ".starts");
        if (starts.size() < count) {
            return false;
        }
        const std::string& line = starts[count - 1];
        const size_t end = line.find("\" ");
        arguments = end == std::string::npos ? line : line.substr(end + 2);
        return true;
    });
    return arguments;
}

size_t StartCount(const char* tool) { return Lines(InstallPath(tool) + ".starts").size(); }

std::string Statistics(const char* control)
{
    std::string body;
    HttpGet(control, "http://127.0.0.1:8888", body);
    return body;
}

class ClientRemoteRoads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A run that hangs still shows which case it reached.
        setvbuf(stdout, nullptr, _IONBF, 0);
        ResolveRelayHost();
        // Kept to the end of the process: its statistics sender and gate receiver are never joined.
        main = new MainWindowUnderTest(true, LiveWork{{"StatisticsSenderThread", "LaunchTightVncRelay",
                                                       "LaunchVorpaClient", "CompleteTeamViewerRemote",
                                                       "RetryGateRequest"},
                                                      true});
        // Registered once the wildcard socket is bound (the stand-in gate answers only 127.0.0.1).
        main->environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
        // Each local address the gate does not echo costs five probes a second apart.
        registered = PumpUntilDone([] { return LogText().find("外网socket绑定IP地址[") != std::string::npos; },
                                   kRegisterTimeoutMs);
    }

    void SetUp() override
    {
        // The console's process-wide start registers Windows Sockets 1.1; so does this program's.
        ASSERT_TRUE(WinsockAvailable());
        ASSERT_TRUE(registered) << "the console did not register with the stand-in gate";
        ASSERT_TRUE(PumpUntilDone([] { return !main->window.IsRemoteBusy(); })) << "a launch of the last case still runs";
    }

    // Runs work on a thread of its own, as the page-command thread does, while this thread runs
    // the window and the loading window's modal loop. A loading window that stays open, or opens
    // after the work ended, is closed after the time-out, so such a road fails instead of hanging.
    static bool OnPageThread(std::function<void()> work)
    {
        std::atomic<bool> done{false};
        std::atomic<bool> pumped{false};
        std::thread page([&] {
            work();
            done = true;
        });
        const DWORD windowThread = GetCurrentThreadId();
        std::thread guard([&] {
            const DWORD start = GetTickCount();
            while (!pumped) {
                if (GetTickCount() - start > kRoadTimeoutMs) {
                    PostMessageW(main->window.GetLoadingWindow(), WM_CLOSE, 0, 0);
                    PostThreadMessageW(windowThread, WM_NULL, 0, 0);
                }
                Sleep(50);
            }
        });
        const DWORD start = GetTickCount();
        PumpUntilDone([&] { return done.load(); }, kRoadTimeoutMs * 2);
        PumpMessages(200);
        const bool inTime = GetTickCount() - start < kRoadTimeoutMs;
        pumped = true;
        page.join();
        guard.join();
        return inTime;
    }

    // A pending session of that tool, then command 14 through the gate with the loading window up.
    static bool RequestThroughGate(const char* toolName, int toolType)
    {
        return OnPageThread([toolName, toolType] {
            main->window.BeginRemoteSession("G100", kAgentHost, "AA-BB", toolName, "PC 1");
            main->window.RequestClientRemote(kAgentHost, "SRV0001", toolType);
        });
    }

    // The last record the statistics server got once it holds part, or the last one at the time-out.
    static std::string WaitForRecordWith(const std::string& part)
    {
        std::string last;
        PumpUntilDone([&] {
            last = Statistics("__last");
            return last.find(part) != std::string::npos;
        });
        return last;
    }

    static MainWindowUnderTest* main;
    static bool registered;
};

MainWindowUnderTest* ClientRemoteRoads::main = nullptr;
bool ClientRemoteRoads::registered = false;

}  // namespace

TEST_F(ClientRemoteRoads, ATightVncCodeForwardedByTheGateStartsTheViewerThroughTheRelay)
{
    const size_t before = StartCount("tvnviewer.exe");
    ASSERT_TRUE(RequestThroughGate("TightVnc", 4)) << "the forwarded code did not close the loading window";
    EXPECT_EQ(std::string("-host=") + kRelay + ":12590 -password=" + kForwardedPassword + " -machinecode=" +
                  kForwardedMachine,
              WaitForStart("tvnviewer.exe", before + 1));
    EXPECT_NE(std::string::npos, ReadWhole(InstallPath("gate.jsonl"))
                                     .find(R"({\"CommandCode\":14,\"ip\":\"127.0.0.1\",\"type\":4})"));
    const std::string record = WaitForRecordWith("remotetype=TightVnc");
    for (const char* part : {"mq=tarvo_remote", "trv_gid=G100", "mac=AA-BB", "terminal=2", "result=1"}) {
        EXPECT_NE(std::string::npos, record.find(part)) << part << " in " << record;
    }
    EXPECT_EQ(0, main->window.GetRemoteSession().startTime);
}

TEST_F(ClientRemoteRoads, AVorpaCodeGoesToTheRegistryAndItsAssistButtonIsClicked)
{
    const std::string events = InstallPath("vorpa\\vorpaclient.exe") + ".events";
    DeleteFileA(events.c_str());
    const size_t before = StartCount("vorpa\\vorpaclient.exe");
    ASSERT_TRUE(RequestThroughGate("Vorpa", 3));
    EXPECT_NE("<none>", WaitForStart("vorpa\\vorpaclient.exe", before + 1));
    ASSERT_TRUE(PumpUntilDone([&] { return ReadWhole(events).find("command") != std::string::npos; }))
        << ReadWhole(events);
    EXPECT_EQ((std::vector<std::string>{std::string("access-code ") + kForwardedMachine + "#" + kForwardedPassword,
                                        "command 1006 button"}),
              Lines(events));
}

TEST_F(ClientRemoteRoads, ATeamViewerCodeClosesTheLoadingWindowAndReportsTheSession)
{
    const size_t viewers = StartCount("tvnviewer.exe");
    ASSERT_TRUE(RequestThroughGate("TeamViewer", 2));
    const std::string record = WaitForRecordWith("remotetype=TeamViewer");
    EXPECT_NE(std::string::npos, record.find("result=1")) << record;
    EXPECT_EQ(viewers, StartCount("tvnviewer.exe"));
}

TEST_F(ClientRemoteRoads, TheLoadingWindowsRetrySendsItsBytesToTheGateOnceMoreAfterTimerTwoGaveItUp)
{
    const size_t before = StartCount("tvnviewer.exe");
    main->window.BeginRemoteSession("G100", kAgentHost, "AA-BB", "TightVnc", "PC 1");
    main->environment.tick += 21000;
    ASSERT_TRUE(PumpUntilDone([] { return main->window.GetRemoteSession().startTime == 0; }));
    const std::vector<unsigned char> request =
        MakeForwardCommand("SRV0001", R"({"CommandCode":14,"ip":"127.0.0.1","type":4})");
    SendLentPointer(main->hwnd(), WM_MAIN_REMOTE_RETRY, request.size(), request.data());
    EXPECT_EQ(std::string("-host=") + kRelay + ":12590 -password=" + kForwardedPassword + " -machinecode=" +
                  kForwardedMachine,
              WaitForStart("tvnviewer.exe", before + 1));
}

TEST_F(ClientRemoteRoads, TheClientViewerConnectsDirectlyWhenTheAgentAnswersElseThroughTheRelay)
{
    struct Case {
        const char* gid;  // the stand-in agent answers by gid
        bool viewOnly;
        std::string arguments;
    };
    const Case cases[] = {
        {"reach-enc", false,
         std::string("-host=") + kAgentHost + " -password=" + kClientPassword +
             " -scale=auto -showwallpaper=yes -user8bit=no"},
        {"silent", true,
         std::string("-host=") + kRelay + ":12590 -password=" + kClientPassword + " -machinecode=" + kClientMachine +
             " -scale=auto -viewonly=yes"},
    };
    for (const Case& c : cases) {
        const size_t before = StartCount("tvnviewer.exe");
        bool launched = false;
        ASSERT_TRUE(OnPageThread([&] { launched = main->window.LaunchTightVncViewer(kAgentHost, c.gid, c.viewOnly); }))
            << c.gid << ": the loading window stayed";
        EXPECT_TRUE(launched) << c.gid;
        EXPECT_EQ(c.arguments, WaitForStart("tvnviewer.exe", before + 1)) << c.gid;
    }
}

TEST_F(ClientRemoteRoads, AViewerWindowThatOpensOnlyAfterTheViewerStartedClosesAsItOpens)
{
    const size_t before = StartCount("tvnviewer.exe");
    // This thread runs the launch, so the loading window it posts for opens only once it ended.
    EXPECT_TRUE(main->window.LaunchTightVncViewer(kAgentHost, "reach-enc", false));
    EXPECT_TRUE(OnPageThread([] {})) << "the late loading window stayed";
    EXPECT_NE("<none>", WaitForStart("tvnviewer.exe", before + 1));
}

TEST_F(ClientRemoteRoads, AClientCodeThatCouldAddAnArgumentStartsNoViewerAndClosesTheLoadingWindow)
{
    ScriptAnswer("clientapi/client/getremotecode",
                 JsonAnswer(R"({"status":200,"info":{"remote_code":"CliMachine#Cli -viewonly=no"}})"));
    const size_t before = StartCount("tvnviewer.exe");
    bool launched = true;
    EXPECT_TRUE(OnPageThread([&] { launched = main->window.LaunchTightVncViewer(kAgentHost, "reach-enc", true); }));
    ResetStandIn();
    EXPECT_FALSE(launched);
    PumpMessages(500);
    EXPECT_EQ(before, StartCount("tvnviewer.exe"));
}

TEST_F(ClientRemoteRoads, TheViewedServersPerformanceDataReachesThePageScript)
{
    main->environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    const size_t before = main->environment.browser->Scripts().size();
    main->window.SetPerformanceViewing("SRV0001", true);
    ASSERT_TRUE(PumpUntilDone([&] { return main->environment.browser->Scripts().size() > before; }));
    EXPECT_EQ(R"(window.JsHandleCallback('{"pars":{"C":"1|2|3","M":"4|5|6"},"fn":"clientRenderChart"}');)",
              main->environment.browser->Scripts()[before]);
    PumpMessages(300);
    main->window.SetPerformanceViewing("", false);
    const std::vector<std::string> scripts = main->environment.browser->Scripts();
    // The gate answers every view request sent before its first answer arrived.
    for (size_t i = before + 1; i + 1 < scripts.size(); ++i) {
        EXPECT_EQ(scripts[before], scripts[i]);
    }
    EXPECT_NE(std::string::npos, scripts.back().find("\"C\":\"-1|-1|"));
    const size_t afterView = scripts.size();

    // The gate's failure flag reaches no page.
    const char failed[] = "[GataServer]收到性能数据失败标识！";
    main->window.SetPerformanceViewing("FAILFLAG1", true);
    EXPECT_TRUE(PumpUntilDone([&] { return LogText().find(failed) != std::string::npos; }));
    main->window.SetPerformanceViewing("", false);
    EXPECT_EQ(afterView + 1, main->environment.browser->Scripts().size()) << "only the blank chart of the view's end";
}
