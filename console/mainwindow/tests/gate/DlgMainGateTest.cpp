// The main window as the gate's handler: forwarded remote codes start a tool only for the
// request pending for that tool and only once, performance viewing hands the page its script,
// the pending session's timer is set from any thread, and the client roads' records.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "Crypto.h"
#include "GateProtocol.h"
#include "MainWindowSupport.h"
#include "OwnedMessage.h"
#include "Settings.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;
using UiLib::Testing::PumpUntil;

namespace {

// A command 260 as the gate forwards it: the valid flag at byte 30, the JSON from byte 35.
UdpPacket ForwardedPacket(const std::string& json, char flag = 1)
{
    UdpPacket packet;
    std::vector<unsigned char> bytes = MakeForwardCommand("SRV0001", json);
    bytes[kGateForwardFlagOffset] = static_cast<unsigned char>(flag);
    std::memcpy(packet.bytes, bytes.data(), bytes.size());
    packet.length = static_cast<int>(bytes.size());
    packet.senderAddress = "127.0.0.1";
    packet.senderPort = 12301;
    return packet;
}

UdpPacket RemoteCodeAnswer(int type, const std::string& code)
{
    return ForwardedPacket(R"({"CommandCode":17,"type":)" + std::to_string(type) + R"(,"AuthCode":")" +
                           AesEncrypt(code, GetSharedKey()) + "\"}");
}

// A packet 259 or 258 from the gate: the header for serverCode, the status at byte 26, then tail.
UdpPacket GatePacket(const std::string& serverCode, unsigned char status, const std::string& tail,
                     const char* sender = "", int senderPort = 12334)
{
    std::vector<unsigned char> bytes = MakeViewRequest(serverCode);
    bytes[kGateStatusOffset] = status;
    std::memcpy(bytes.data() + kGateStatusOffset + 1, tail.data(), tail.size());
    UdpPacket packet;
    std::memcpy(packet.bytes, bytes.data(), bytes.size());
    packet.length = static_cast<int>(bytes.size());
    packet.senderAddress = sender;
    packet.senderPort = senderPort;
    return packet;
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

size_t LogLinesWith(const std::string& part) { return CountOccurrences(LogText(), part); }

// Waits up to 5 s for done() to hold, on a thread in the middle of a handler; whether it held.
bool WaitWithoutPumping(const std::function<bool()>& done)
{
    for (const DWORD start = GetTickCount(); !done() && GetTickCount() - start < 5000;) {
        Sleep(10);
    }
    return done();
}

// Runs action once on this thread as window gets message, before its handler does.
class BeforeWindowGets {
public:
    BeforeWindowGets(HWND window, UINT message, std::function<void()> action)
        : m_window(window), m_message(message), m_action(std::move(action))
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, Proc, nullptr, GetCurrentThreadId());
    }
    ~BeforeWindowGets()
    {
        UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        BeforeWindowGets* self = s_current;
        if (code == HC_ACTION && self && self->m_action && call->hwnd == self->m_window &&
            call->message == self->m_message) {
            std::function<void()> action = std::move(self->m_action);
            self->m_action = nullptr;
            action();
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline BeforeWindowGets* s_current = nullptr;
    HWND m_window;
    UINT m_message;
    std::function<void()> m_action;
    HHOOK m_hook = nullptr;
};

// How long a loading window that should close at once may stand before it is taken to have stayed.
constexpr DWORD kLoadingWindowBoundMs = 10000;

size_t CountStarted(const FakeEnvironment& environment, const std::string& name)
{
    size_t count = 0;
    for (const std::string& started : environment.started) {
        count += started == name ? 1 : 0;
    }
    return count;
}

class GateHandler : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(16u, GetSharedKey().size()) << "the tests need the installed shared key"; }

    void Pending(const char* toolName) { main.window.BeginRemoteSession("G100", "10.0.0.5", "AA-BB", toolName, "PC 1"); }

    MainWindowUnderTest main;
};

}  // namespace

TEST_F(GateHandler, AForwardedCodeStartsItsToolOnlyForTheRequestPendingForThatTool)
{
    struct Case {
        const char* what;
        const char* pending;  // null: no request pending
        int type;
        const char* code;
        const char* launch;  // null: nothing may start
    };
    const Case cases[] = {
        {"unrequested", nullptr, 4, "M1#pw", nullptr},
        {"answer for another tool", "Vorpa", 4, "M1#pw", nullptr},
        {"TightVnc", "TightVnc", 4, "M1#pw", "LaunchTightVncRelay"},
        {"Vorpa", "Vorpa", 3, "VORPA-7", "LaunchVorpaClient"},
        {"a name the console does not know went as Vorpa", "abc", 3, "VORPA-7", "LaunchVorpaClient"},
        {"no name went as Vorpa", "", 3, "VORPA-7", "LaunchVorpaClient"},
        {"a name the console does not know is no TightVnc request", "abc", 4, "M1#pw", nullptr},
        {"TeamViewer", "TeamViewer", 2, "123#pw", "CompleteTeamViewerRemote"},
        {"XT800 is never acted on", "XT800", 1, "1#2", nullptr},
        {"no #", "TeamViewer", 2, "123pw", nullptr},
        {"empty password", "TightVnc", 4, "M1#", nullptr},
        {"empty machine code", "TightVnc", 4, "#pw", nullptr},
        {"empty Vorpa code", "Vorpa", 3, "", nullptr},
        {"unknown type", "TightVnc", 9, "M1#pw", nullptr},
    };
    for (const Case& c : cases) {
        MainWindowUnderTest fresh;
        if (c.pending) {
            fresh.window.BeginRemoteSession("G100", "10.0.0.5", "AA-BB", c.pending, "PC 1");
        }
        const size_t before = fresh.environment.started.size();
        const UdpPacket answer = RemoteCodeAnswer(c.type, c.code);
        fresh.window.OnForwardedMessage(&answer);
        // The duplicate of an answer starts nothing more.
        fresh.window.OnForwardedMessage(&answer);
        const std::vector<std::string> expected =
            c.launch ? std::vector<std::string>{c.launch} : std::vector<std::string>{};
        EXPECT_EQ(expected, std::vector<std::string>(fresh.environment.started.begin() + before,
                                                     fresh.environment.started.end()))
            << c.what;
    }
}

TEST_F(GateHandler, ADuplicatedAnswerStartsNothingAfterTheFirstLaunchEnded)
{
    Pending("Vorpa");
    const UdpPacket answer = RemoteCodeAnswer(3, "VORPA-7");
    main.window.OnForwardedMessage(&answer);
    ASSERT_EQ(1u, CountStarted(main.environment, "LaunchVorpaClient"));
    // The Vorpa launch leaves the session pending for timer 2; its end clears the busy flag.
    main.environment.bodies.back()();
    main.window.OnForwardedMessage(&answer);
    EXPECT_EQ(1u, CountStarted(main.environment, "LaunchVorpaClient"));
}

TEST_F(GateHandler, ATightVncAnswerWhoseViewerIsRefusedQueuesOneRecordSayingSoAndEndsTheSession)
{
    Pending("TightVnc");
    main.environment.tick += 2500;
    // A password that could add an argument: the viewer is not started.
    const UdpPacket answer = RemoteCodeAnswer(4, "M1#p\"w");
    main.window.OnForwardedMessage(&answer);
    ASSERT_EQ(1u, CountStarted(main.environment, "LaunchTightVncRelay"));
    main.environment.bodies.back()();
    const auto queued = main.window.GetQueuedStatistics();
    ASSERT_EQ(1u, queued.size());
    const std::string& record = queued.front();
    for (const char* part : {"trv_gid=G100", "mac=AA-BB", "pcname=PC%20", "terminal=2", "remotetype=TightVnc",
                             "time=2500", "result=0", "operation=1"}) {
        EXPECT_NE(std::string::npos, record.find(part)) << part << " in " << record;
    }
    EXPECT_EQ(0, main.window.GetRemoteSession().startTime);
    // Timer 2 finds nothing pending.
    main.environment.tick += 30000;
    PumpMessages(1200);
    EXPECT_EQ(1u, main.window.GetQueuedStatistics().size());
}

// A launch that a gate answer started just before the close may still start its tool: the exit's
// wait for the page commands, which comes before the remote tools are ended, waits for it too; and
// an answer after the close starts nothing.
TEST_F(GateHandler, TheExitWaitsForALaunchTheGateStartedAndNoneStartsAfterTheClose)
{
    Pending("TightVnc");
    // The viewer is refused: the launch queues its record and then pauses before it ends.
    const UdpPacket answer = RemoteCodeAnswer(4, "M1#p\"w");
    main.window.OnForwardedMessage(&answer);
    ASSERT_EQ(1u, CountStarted(main.environment, "LaunchTightVncRelay"));
    SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(main.hwnd()));
    // Its thread gets going only now.
    std::function<void()> launch = std::move(main.environment.bodies.back());
    main.environment.bodies.back() = nullptr;
    std::thread thread(std::move(launch));
    main.window.EndPageCalls();
    EXPECT_FALSE(main.window.IsRemoteBusy());
    EXPECT_EQ(1u, main.window.GetQueuedStatistics().size());
    thread.join();

    Pending("TightVnc");
    main.window.OnForwardedMessage(&answer);
    EXPECT_EQ(1u, CountStarted(main.environment, "LaunchTightVncRelay"));
    EXPECT_FALSE(main.window.IsRemoteBusy());
}

// No thread for the launch: the busy flag does not stay set, so the next answer can start one.
TEST_F(GateHandler, ALaunchWhoseThreadCannotStartLeavesTheNextAnswerFree)
{
    main.environment.refused.insert("LaunchVorpaClient");
    Pending("Vorpa");
    const UdpPacket answer = RemoteCodeAnswer(3, "VORPA-7");
    main.window.OnForwardedMessage(&answer);
    EXPECT_FALSE(main.window.IsRemoteBusy());
    main.environment.refused.clear();
    Pending("Vorpa");
    main.window.OnForwardedMessage(&answer);
    EXPECT_EQ(1u, CountStarted(main.environment, "LaunchVorpaClient"));
}

TEST_F(GateHandler, ARetryAfterTimerTwoGaveTheRequestUpAwaitsItsAnswerAgain)
{
    Pending("TightVnc");
    main.environment.tick += 21000;
    PumpMessages(1300);
    ASSERT_EQ(1u, main.window.GetQueuedStatistics().size()) << "timer 2 reports the unanswered request";
    ASSERT_EQ(0, main.window.GetRemoteSession().startTime);

    const std::vector<unsigned char> request =
        MakeForwardCommand("SRV0001", R"({"CommandCode":14,"ip":"10.0.0.5","type":4})");
    SendLentPointer(main.hwnd(), WM_MAIN_REMOTE_RETRY, request.size(), request.data());
    const RemoteSession renewed = main.window.GetRemoteSession();
    EXPECT_EQ(main.environment.now, renewed.startTime);
    EXPECT_EQ("G100", renewed.gid);
    EXPECT_EQ("TightVnc", renewed.toolName);
    EXPECT_EQ(1u, CountStarted(main.environment, "RetryGateRequest"));
    const UdpPacket answer = RemoteCodeAnswer(4, "M1#pw");
    main.window.OnForwardedMessage(&answer);
    EXPECT_EQ(1u, CountStarted(main.environment, "LaunchTightVncRelay"));
}

TEST_F(GateHandler, AnAnswerThatCameBeforeTheLoadingWindowClosesItAsItOpens)
{
    struct Case {
        const char* tool;
        int type;
        const char* code;
        const char* launch;
    };
    const Case cases[] = {{"TightVnc", 4, "M1#pw", "LaunchTightVncRelay"},
                          {"TeamViewer", 2, "123#pw", "CompleteTeamViewerRemote"}};
    for (const Case& c : cases) {
        Pending(c.tool);
        // The answer comes, and its launch ends, as the request's loading message reaches the main
        // window: after the request was named for its window, before that window opens. Any other
        // message sent to this thread is no sign of that.
        std::string launched;
        BeforeWindowGets answerFirst(main.hwnd(), WM_MAIN_SHOW_LOADING, [&] {
            const UdpPacket answer = RemoteCodeAnswer(c.type, c.code);
            main.window.OnForwardedMessage(&answer);
            launched = main.environment.started.back();
            if (launched == c.launch) {
                main.environment.bodies.back()();
            }
        });
        // The request's thread waits in its sent message until the loading window has closed; this
        // thread runs that window's modal loop, which a loading window that stays is closed from.
        std::atomic<bool> done{false};
        std::atomic<bool> stayed{false};
        std::thread page([&] {
            main.window.RequestClientRemote("10.0.0.5", "SRV0001", c.type);
            done = true;
        });
        std::thread guard([&] {
            DWORD openedAt = 0;
            for (; !done; Sleep(20)) {
                HWND window = main.window.GetLoadingWindow();
                if (window && !openedAt) {
                    openedAt = GetTickCount();
                }
                if (openedAt && GetTickCount() - openedAt > kLoadingWindowBoundMs) {
                    stayed = true;
                    PostMessageW(window, WM_CLOSE, 0, 0);
                }
            }
        });
        PumpUntil([&] { return done.load(); }, 2 * kLoadingWindowBoundMs);
        page.join();
        guard.join();
        EXPECT_EQ(c.launch, launched) << c.tool;
        EXPECT_FALSE(stayed) << c.tool << ": the loading window stayed";
    }
}

TEST_F(GateHandler, ALateAnswerLeavesTheLoadingWindowOfAnotherRequestAlone)
{
    Pending("TeamViewer");
    // The operator closes the request's loading window.
    RunWhenWindowAppears(L"CLoadingDlg", [](HWND request) { PostMessageW(request, WM_CLOSE, 0, 0); });
    std::atomic<bool> done{false};
    std::thread page([&] {
        main.window.RequestClientRemote("10.0.0.5", "SRV0001", 2);
        done = true;
    });
    PumpUntil([&] { return done.load(); }, 10000);
    page.join();
    ASSERT_TRUE(done);
    // A server launch's loading window stands when the request's answer comes, within 20 s.
    bool stayed = false;
    RunWhenWindowAppears(L"CLoadingDlg", [&](HWND server) {
        const UdpPacket answer = RemoteCodeAnswer(2, "123#pw");
        main.window.OnForwardedMessage(&answer);
        if (main.environment.started.back() == "CompleteTeamViewerRemote") {
            main.environment.bodies.back()();
        }
        stayed = IsWindow(server);
        PostMessageW(server, WM_CLOSE, 0, 0);
    });
    SendMessageW(main.hwnd(), WM_MAIN_SHOW_LOADING, 0, 0);
    EXPECT_TRUE(stayed) << "the answer closed the server's loading window";
    EXPECT_TRUE(main.window.GetQueuedStatistics().empty()) << "the session was reported as answered";
    EXPECT_NE(0, main.window.GetRemoteSession().startTime) << "left to timer 2";
}

TEST_F(GateHandler, BadForwardedMessagesStartNothing)
{
    Pending("TightVnc");
    const UdpPacket packets[] = {
        ForwardedPacket(R"({"CommandCode":17,"type":4,"AuthCode":")" + AesEncrypt("M1#pw", GetSharedKey()) + "\"}", 0),
        ForwardedPacket("{not json"),
        ForwardedPacket(R"({"CommandCode":"17","type":4})"),
        ForwardedPacket(R"({"CommandCode":17,"type":4,"AuthCode":"not enciphered"})"),
    };
    for (const UdpPacket& packet : packets) {
        main.window.OnForwardedMessage(&packet);
    }
    main.window.OnForwardedMessage(nullptr);
    EXPECT_EQ(0u, CountStarted(main.environment, "LaunchTightVncRelay"));
}

TEST_F(GateHandler, APendingSessionBegunOnThePageThreadIsReportedByTimerTwo)
{
    // The page command runs on its own thread; timer 2 belongs to the window's thread. Windows
    // refuses a timer set from another thread, Wine sets it: either way the page thread must leave
    // it to the window's thread, which has not run yet.
    std::thread page([this] { Pending("XT800"); });
    page.join();
    EXPECT_FALSE(KillTimer(main.hwnd(), DlgMain::kRemoteSessionTimer)) << "set on the page's thread";
    PumpMessages(50);
    main.environment.tick += 21000;
    PumpMessages(1300);
    const auto queued = main.window.GetQueuedStatistics();
    ASSERT_EQ(1u, queued.size());
    EXPECT_NE(std::string::npos, queued.front().find("result=0"));
    EXPECT_NE(std::string::npos, queued.front().find("remotetype=XT800"));
}

TEST_F(GateHandler, ViewingOffBlanksTheChartOnceAndOnlyWhenViewing)
{
    main.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    const std::vector<std::string>& scripts = main.environment.browser->scripts;
    main.window.SetPerformanceViewing("", false);
    EXPECT_TRUE(scripts.empty());
    main.window.SetPerformanceViewing("SRV0001", true);
    main.window.SetPerformanceViewing("", false);
    main.window.SetPerformanceViewing("", false);
    ASSERT_EQ(1u, scripts.size());
    EXPECT_NE(std::string::npos, scripts[0].find("\"C\":\"-1|-1|"));

    EXPECT_TRUE(main.window.OnPerformanceData(R"("C":"1|2","M":"3|4")"));
    ASSERT_EQ(2u, scripts.size());
    EXPECT_EQ(R"(window.JsHandleCallback('{"pars":{"C":"1|2","M":"3|4"},"fn":"clientRenderChart"}');)",
              scripts[1]);
    EXPECT_FALSE(main.window.OnPerformanceData(R"("C":"1"},"fn":"x)"));
    EXPECT_FALSE(main.window.OnPerformanceData(nullptr));
    EXPECT_EQ(2u, scripts.size());
}

TEST_F(GateHandler, ARetryWithoutBytesDoesNothingEvenAfterAClientViewerGotNoCode)
{
    // No web service is set: the viewer's code never comes, and its loading window is only posted.
    EXPECT_FALSE(main.window.LaunchTightVncViewer("10.0.0.5", "G100", false));
    MSG shown;
    EXPECT_TRUE(PeekMessageW(&shown, main.hwnd(), WM_MAIN_SHOW_LOADING, WM_MAIN_SHOW_LOADING, PM_REMOVE));
    const size_t before = main.environment.started.size();
    SendMessageW(main.hwnd(), WM_MAIN_REMOTE_RETRY, 0, 0);
    const char nothing[] = "";
    SendLentPointer(main.hwnd(), WM_MAIN_REMOTE_RETRY, 0, nothing);
    EXPECT_EQ(before, main.environment.started.size());
}

TEST_F(GateHandler, TheWatchdogEndsASilentViewOnTheFirstSixthTickPastSeventeenSeconds)
{
    main.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    const char ended[] = "[GateServer]代理端15秒内没收到服务端性能数据,自动关闭查看性能数据";
    const size_t endedBefore = LogLinesWith(ended);
    // Ticks while nothing is viewed are not counted.
    for (int i = 0; i < 5; ++i) {
        main.window.OnTick();
    }
    main.window.SetPerformanceViewing("SILENT1", true);
    main.environment.tick += 17000;
    for (int i = 0; i < 6; ++i) {
        main.window.OnTick();
    }
    EXPECT_TRUE(main.environment.browser->scripts.empty()) << "17 s without data keep the view";
    main.environment.tick += 1000;
    for (int i = 0; i < 5; ++i) {
        main.window.OnTick();
    }
    EXPECT_TRUE(main.environment.browser->scripts.empty()) << "the watchdog acts on every sixth tick only";
    main.window.OnTick();
    ASSERT_EQ(1u, main.environment.browser->scripts.size());
    EXPECT_NE(std::string::npos, main.environment.browser->scripts[0].find("\"M\":\"-1|-1|"));
    EXPECT_EQ(endedBefore + 1, LogLinesWith(ended));
    // The view has ended: later ticks send nothing more.
    for (int i = 0; i < 12; ++i) {
        main.window.OnTick();
    }
    EXPECT_EQ(1u, main.environment.browser->scripts.size());
}

TEST_F(GateHandler, TheWatchdogJudgesSilenceOnTheTickCountWhateverTheWallClockDoes)
{
    struct Case {
        const char* what;
        int64_t clockShift;  // seconds
        uint64_t silentMs;   // tick count since the view started
        bool ends;
    };
    const Case cases[] = {
        {"a live view, the clock set forward an hour", 3600, 6000, false},
        {"a silent view, the clock set back an hour", -3600, 18000, true},
    };
    for (const Case& c : cases) {
        MainWindowUnderTest fresh;
        fresh.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
        fresh.window.SetPerformanceViewing("SRV0001", true);
        fresh.environment.now += c.clockShift;
        fresh.environment.tick += c.silentMs;
        for (int i = 0; i < 6; ++i) {
            fresh.window.OnTick();
        }
        EXPECT_EQ(c.ends, !fresh.environment.browser->scripts.empty()) << c.what;
    }
}

TEST_F(GateHandler, AViewEndedBeforeItsRequestsNamedTheServerLeavesNoServerNamed)
{
    main.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    // The view ends (the watchdog, the page or the window's close, on another thread) once the start
    // has counted it and before its requests name the server. The view lock lets this thread in.
    bool ended = false;
    main.environment.beforeTick = [&] {
        if (!ended) {
            ended = true;
            main.environment.beforeTick = nullptr;
            main.window.SetPerformanceViewing("", false);
        }
    };
    main.window.SetPerformanceViewing("SRV0001", true);
    ASSERT_TRUE(ended);
    const size_t scripts = main.environment.browser->scripts.size();
    const UdpPacket data = GatePacket("SRV0001", 1, R"("C":"5","M":"6")");
    main.window.OnPerformancePacket(&data);
    EXPECT_EQ(scripts, main.environment.browser->scripts.size()) << "the ended view's data reached the page";
}

TEST_F(GateHandler, AWatchdogRoundThatJudgedTheLastViewLeavesTheNextOneOnWithItsServer)
{
    main.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    const char ended[] = "[GateServer]代理端15秒内没收到服务端性能数据,自动关闭查看性能数据";
    main.window.SetPerformanceViewing("SRVOLD1", true);
    main.environment.tick += 18000;
    for (int i = 0; i < 5; ++i) {
        main.window.OnTick();
    }
    // The sixth round has read the old view's last data when the page starts the next view, whose
    // requests then go on for a second.
    std::atomic<bool> raced{false};
    std::atomic<bool> pageReadTheClock{false};
    bool newServerNamed = false;
    std::thread page;
    CTXLRequestGataServer* gate = main.environment.gateClient;
    ASSERT_NE(nullptr, gate);
    main.environment.beforeTick = [&] {
        if (raced.exchange(true)) {
            pageReadTheClock = true;
            return;
        }
        page = std::thread([&] { main.window.SetPerformanceViewing("SRVNEW1", true); });
        WaitWithoutPumping([&] { return pageReadTheClock.load(); });
        newServerNamed = WaitWithoutPumping([&] { return gate->GetCurrentServer() == "SRVNEW1"; });
    };
    const size_t endedBefore = LogLinesWith(ended);
    main.window.OnTick();
    page.join();
    main.environment.beforeTick = nullptr;
    ASSERT_TRUE(newServerNamed) << "the new view's requests did not name its server within 5 s";
    EXPECT_EQ(endedBefore, LogLinesWith(ended)) << "the new view was ended";
    EXPECT_TRUE(main.environment.browser->scripts.empty()) << "the chart was blanked";
    const UdpPacket data = GatePacket("SRVNEW1", 1, R"("C":"5","M":"6")");
    main.window.OnPerformancePacket(&data);
    ASSERT_FALSE(main.environment.browser->scripts.empty()) << "the new server's data was dropped";
    EXPECT_NE(std::string::npos, main.environment.browser->scripts.back().find(R"("C":"5")"))
        << "the new server's data was dropped";
}

TEST_F(GateHandler, PerformanceDataReachesThePageOnlyFromTheGateForTheViewedServer)
{
    main.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    const char failed[] = "[GataServer]收到性能数据失败标识！";
    const size_t failedBefore = LogLinesWith(failed);
    main.window.SetPerformanceViewing("SRV0001", true);
    const std::string fragment = R"("C":"7|8","M":"9|10")";
    // No registration ran: the gate address the client knows is empty.
    const UdpPacket dropped[] = {
        GatePacket("SRV0001", 1, fragment, "10.9.9.9"),
        GatePacket("SRV0001", 1, fragment, "", 12335),
        GatePacket("SRV0002", 1, fragment),
        GatePacket("SRV0001", 0, fragment),
    };
    for (const UdpPacket& packet : dropped) {
        main.window.OnPerformancePacket(&packet);
    }
    main.window.OnPerformancePacket(nullptr);
    EXPECT_TRUE(main.environment.browser->scripts.empty());
    EXPECT_EQ(failedBefore + 1, LogLinesWith(failed));

    main.environment.tick += 50000;
    const UdpPacket data = GatePacket("SRV0001", 1, fragment);
    main.window.OnPerformancePacket(&data);
    ASSERT_EQ(1u, main.environment.browser->scripts.size());
    EXPECT_EQ(R"(window.JsHandleCallback('{"pars":{"C":"7|8","M":"9|10"},"fn":"clientRenderChart"}');)",
              main.environment.browser->scripts[0]);
    // The data counts as the last arrival: a watchdog round right after keeps the view.
    for (int i = 0; i < 6; ++i) {
        main.window.OnTick();
    }
    EXPECT_EQ(1u, main.environment.browser->scripts.size());
}

TEST_F(GateHandler, HolePunchNoticesAreLoggedWithTheGateAddressMasked)
{
    const char notice[] = "[GataServer]收到来自门服务器的打洞信息[*.20.30.40,SRV0001],开始打洞.";
    const char failure[] = "[GataServer]发送请求后门服务器返回失败,网吧服务端可能离线！";
    const size_t noticesBefore = LogLinesWith(notice);
    const size_t failuresBefore = LogLinesWith(failure);
    const std::string address("\x0a\x14\x1e\x28", 4);
    main.window.OnHolePunch(reinterpret_cast<const unsigned char*>(GatePacket("SRV0001", 1, address).bytes));
    main.window.OnHolePunch(reinterpret_cast<const unsigned char*>(GatePacket("SRV0001", 0, address).bytes));
    main.window.OnHolePunch(nullptr);
    EXPECT_EQ(noticesBefore + 1, LogLinesWith(notice));
    EXPECT_EQ(failuresBefore + 1, LogLinesWith(failure));
}

TEST_F(GateHandler, AClientViewerWithoutAPlainDottedAddressOrAGidShowsNoLoadingWindow)
{
    EXPECT_FALSE(main.window.LaunchTightVncViewer("", "G100", false));
    EXPECT_FALSE(main.window.LaunchTightVncViewer("10.0.0.5", "", true));
    // The agent probe would go to the address its parser cut from these.
    for (const char* address : {"127.0.0.1 -x", "127.0.0.1\"", "10.0.0.5x", "10.0.0", "010.0.0.5", "host.example"}) {
        EXPECT_FALSE(main.window.LaunchTightVncViewer(address, "G100", false)) << address;
    }
    MSG shown;
    EXPECT_FALSE(PeekMessageW(&shown, main.hwnd(), WM_MAIN_SHOW_LOADING, WM_MAIN_SHOW_LOADING, PM_REMOVE));
}
