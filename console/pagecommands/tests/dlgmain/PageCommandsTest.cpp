// Page commands through the main window: page calls queued as the browser host delivers them,
// taken by the JS command thread's step, dispatched by name, and the answers the page gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <functional>
#include <thread>

#include <rapidjson/document.h>

// The main window first: its gate client's sockets need winsock2.h before windows.h.
#include "MainWindowSupport.h"

#include "LumoJSEvent.h"
#include "OwnedMessage.h"
#include "PageAddresses.h"
#include "PageCommandRequest.h"
#include "PageCommandSupport.h"
#include "Settings.h"
#include "SystemInfo.h"
#include "TextConvert.h"
#include "WindowMessages.h"

using UiLib::Testing::PumpMessages;
using UiLib::Testing::PumpUntil;

namespace {

// Counts the releases the queue's owner makes of a call's VARIANT.
class ReleaseCounter : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Nothing is deleted at zero, as the counters live on the test's stack. The count of
        // releases is what the tests read.
        ++releases;
        return --references;
    }
    // Gives away the reference the object starts with, without an AddRef, so clearing the VARIANT
    // once makes exactly one Release. Call it once for each counter.
    VARIANT Variant()
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UNKNOWN;
        value.punkVal = this;
        return value;
    }
    ULONG references = 1;
    int releases = 0;
};

class PageCommands : public ::testing::Test {
protected:
    // The qualified name is needed: inside the fixture the member hides the free function.
    int RunCommand() { return ::RunCommand(main); }
    size_t Answers() const { return main.environment.pageCalls.size(); }
    // Needs at least one answer, since back() on an empty list is undefined; check the count
    // first. It also checks the envelope: the callback's name, the browser the call came from and
    // a single text.
    rapidjson::Document LastAnswer()
    {
        const FakeEnvironment::PageCall& call = main.environment.pageCalls.back();
        EXPECT_EQ("JsHandleCallback", call.function);
        EXPECT_EQ(kBrowserId, call.browserId);
        EXPECT_EQ(1u, call.texts.size());
        return Parsed(call.texts.empty() ? L"" : call.texts.front());
    }
    // Returns a copy of the newest queued record, or an empty text when nothing is queued.
    std::string LastRecord()
    {
        const auto queued = main.window.GetQueuedStatistics();
        return queued.empty() ? std::string() : queued.back();
    }
    // Once the next loading window stands, the other launches' successes come, then its own
    // launch's: only that one closes it.
    void ExpectOnlyItsOwnSuccessClosesTheNextWindow(uint64_t own, const std::vector<uint64_t>& others)
    {
        // These locals are captured by reference, which holds because the callbacks run inside the
        // PumpMessages call below, before the function returns.
        HWND standing = nullptr;
        bool stayed = false;
        RunWhenWindowAppears(L"CLoadingDlg", [&](HWND window) {
            standing = window;
            for (uint64_t other : others) {
                main.window.ConfirmServerLoading(other);
            }
            // The check waits 200 ms so that a close wrongly posted by one of the other successes
            // has time to take effect before the window is looked at.
            RunSoon([&] {
                stayed = IsWindow(standing);
                main.window.ConfirmServerLoading(own);
            }, 200);
        });
        // 800 ms has to cover the window appearing, the 200 ms delay and the closing that follows.
        PumpMessages(800);
        // Stops here if no window came; the checks after it would otherwise report on a null
        // handle.
        ASSERT_NE(nullptr, standing);
        EXPECT_TRUE(stayed) << "another launch's success closed the window";
        EXPECT_FALSE(IsWindow(standing)) << "its own success did not close it";
        EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
    }
    MainWindowUnderTest main;
};

}  // namespace

TEST_F(PageCommands, OnlyAWellFormedFrameCommandOfAKnownNameIsAnswered)
{
    // 5000 lists nested in an otherwise valid request: only the depth can be the reason for
    // dropping it.
    const std::wstring deep = L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"1\",\"x\":" + std::wstring(5000, L'[') +
                              std::wstring(5000, L']') + L"}";
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        bool answered;
    };
    std::vector<Case> cases;
    // Argument order as the page sends it: callback id, request name, JSON text.
    auto frame = [](const std::wstring& json) { return std::vector<VARIANT>{Int(1), Text(L"FrameCommand"), Text(json)}; };
    cases.push_back({"known name", frame(L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"7\"}"), true});
    cases.push_back({"further arguments", {Int(1), Text(L"FrameCommand"), Text(L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"7\"}"), Int(4)}, true});
    cases.push_back({"taskId a number", frame(L"{\"opt\":\"RequestSysInfo\",\"taskId\":7}"), false});
    cases.push_back({"no taskId", frame(L"{\"opt\":\"RequestSysInfo\"}"), false});
    cases.push_back({"no opt", frame(L"{\"taskId\":\"7\"}"), false});
    cases.push_back({"opt a number", frame(L"{\"opt\":6,\"taskId\":\"7\"}"), false});
    cases.push_back({"name in another case", frame(L"{\"opt\":\"requestsysinfo\",\"taskId\":\"7\"}"), false});
    cases.push_back({"unknown name", frame(L"{\"opt\":\"FormatDisk\",\"taskId\":\"7\"}"), false});
    cases.push_back({"no JSON", frame(L"{\"opt\":\"RequestSysInfo\","), false});
    cases.push_back({"JSON null", frame(L"null"), false});
    cases.push_back({"JSON list", frame(L"[\"RequestSysInfo\",\"7\"]"), false});
    cases.push_back({"too deep", frame(deep), false});
    cases.push_back({"request in another case", {Int(1), Text(L"framecommand"), Text(L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"7\"}")}, false});
    cases.push_back({"szReq no text", {Int(1), Int(2), Text(L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"7\"}")}, false});
    cases.push_back({"szJson no text", {Int(1), Text(L"FrameCommand"), Int(3)}, false});
    // MatrixCommunicateAsyn(undefined, undefined) arrives as the callback id alone.
    cases.push_back({"one argument", {Int(1)}, false});
    cases.push_back({"two arguments", {Int(1), Text(L"FrameCommand")}, false});
    cases.push_back({"no arguments", {}, false});
    // All cases share one window, so each compares with the number of answers before it instead of
    // an absolute count.
    for (Case& c : cases) {
        const size_t before = Answers();
        // The vector is copied but its BSTRs are not. After this the window's side owns them, so a
        // case can be posted only once and its args must not be cleared here.
        PostCall(main.hwnd(), c.args);
        // True means a call was taken from the queue, not that it was answered; dropped calls
        // return true as well.
        EXPECT_TRUE(main.window.RunNextPageCall()) << c.what;
        ASSERT_EQ(before + (c.answered ? 1 : 0), Answers()) << c.what;
        if (c.answered) {
            rapidjson::Document answer = LastAnswer();
            EXPECT_EQ("7", Member(answer, "taskId")) << c.what;
        }
    }
    // A message without a list queues nothing.
    PostMessageW(main.hwnd(), WM_MAIN_JS_CALL, kBrowserId, 0);
    // The pump lets the window handle the message, so the false below speaks of the message and
    // not of one still waiting.
    PumpMessages(20);
    EXPECT_FALSE(main.window.RunNextPageCall());
}

TEST_F(PageCommands, CallsAreTakenOneAtATimeInTheOrderPosted)
{
    // All five are queued before the first is taken, so a queue that served the newest first would
    // answer "5" at once.
    for (int i = 1; i <= 5; ++i) {
        PostFrameCommand(main.hwnd(), L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"" + std::to_wstring(i) + L"\"}");
    }
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(main.window.RunNextPageCall());
        // Exactly one more answer for each step: after the third there are three, and the last
        // carries task id "3".
        ASSERT_EQ(static_cast<size_t>(i), Answers());
        EXPECT_EQ(std::to_string(i), Member(LastAnswer(), "taskId"));
    }
    EXPECT_FALSE(main.window.RunNextPageCall());
}

TEST(PageCommandQueue, EachCallsValuesAreClearedOnceByTheirOwner)
{
    // The counters are declared outside the block so that they outlive the window, whose
    // destruction still releases the call left in its queue.
    ReleaseCounter answered;
    ReleaseCounter shortCall;
    ReleaseCounter dropped;
    ReleaseCounter leftQueued;
    {
        MainWindowUnderTest main;
        // The counter sits in the callback id's place, so each call carries one VARIANT whose
        // clearing can be counted, whatever becomes of the rest.
        PostCall(main.hwnd(), {answered.Variant(), Text(L"FrameCommand"), Text(L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"1\"}")});
        PostCall(main.hwnd(), {shortCall.Variant()});
        PostCall(main.hwnd(), {dropped.Variant(), Text(L"FrameCommand"), Text(L"{bad")});
        PostCall(main.hwnd(), {leftQueued.Variant(), Text(L"FrameCommandMin"), Text(L"")});
        // Three steps for four calls: one answered, one too short, one with broken JSON. The
        // fourth stays queued on purpose.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(main.window.RunNextPageCall());
        }
        EXPECT_EQ(1, answered.releases);
        EXPECT_EQ(1, shortCall.releases);
        EXPECT_EQ(1, dropped.releases);
        // A release now would mean that the queue cleared a call it still holds.
        EXPECT_EQ(0, leftQueued.releases);
    }
    // Still queued when the window went.
    EXPECT_EQ(1, leftQueued.releases);
}

TEST_F(PageCommands, WindowCommandsMinimiseAndClose)
{
    PostCall(main.hwnd(), {Int(1), Text(L"FrameCommandMin"), Int(0)});
    ASSERT_TRUE(main.window.RunNextPageCall());
    // The command only takes effect once the window's own thread has handled its messages, hence
    // the pump before the check.
    PumpMessages(150);
    EXPECT_TRUE(IsIconic(main.hwnd()));
    // The third argument is no JSON here and a number above: these two requests work without a
    // FrameCommand body.
    PostCall(main.hwnd(), {Int(1), Text(L"FrameCommandClose"), Text(L"whatever")});
    ASSERT_TRUE(main.window.RunNextPageCall());
    PumpMessages(150);
    EXPECT_FALSE(IsWindow(main.hwnd()));
    // Neither window command sends the page an answer.
    EXPECT_EQ(0u, Answers());
}

// Every request here ends in a failed launch, and each still leaves exactly one usage record. An
// answer goes out in every case except copy mode. The loading window is asked for only when gid,
// type and remote_type are present with the right types.
TEST_F(PageCommands, ServerRemoteControlAnswersAndRecordsEveryRoad)
{
    struct Case {
        const char* what;
        std::wstring request;
        bool answered;
        const char* gid;  // of the answer and the record
        bool loading;
        std::vector<std::string> recordParts;
    };
    // After C++ and JSON unescaping the name holds a quote and the info a single backslash, so the
    // answer has to escape both again.
    const std::wstring logo = L",\"logoData\":{\"netBarName\":\"一号\\\"网吧\",\"info\":\"I\\\\1\"}";
    const Case cases[] = {
        {"no param", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\"}", true, "", false, {"trv_gid=&", "result=0", "operation=1", "terminal=1"}},
        {"param no object", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":\"x\"}", true, "", false, {"trv_gid=&", "result=0"}},
        {"gid a number", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":12,\"type\":1,\"remote_type\":\"TightVnc\"" + logo + L"}}", true, "", false, {"trv_gid=&", "result=0"}},
        {"type a text", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"12\",\"type\":\"1\",\"remote_type\":\"TightVnc\"}}", true, "", false, {"result=0"}},
        {"remote_type missing", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"12\",\"type\":1}}", true, "", false, {"result=0"}},
        {"no launcher of that name", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"12\",\"type\":1,\"remote_type\":\"vnc\",\"server_code\":\"S&1\",\"pcname\":\"收银 台\"" + logo + L"}}", true, "12", true,
         {"trv_gid=12&", "result=0", "remotetype=vnc", "servercode=S%261&", "pcname=%E6%94%B6%E9%93%B6%20%E5%8F%B0&", "operation=1"}},
        {"copy mode: no answer", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"12\",\"type\":1,\"remote_type\":\"vnc\",\"copy\":1}}", false, "12", true, {"trv_gid=12&", "result=0", "operation=0"}},
        {"hostile gid", L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"1\\\"}&result=1\\u0001\",\"type\":1,\"remote_type\":\"x\"}}", true, "1\"}&result=1\x01", true, {"trv_gid=1%22%7D%26result%3D1%01&", "result=0"}},
    };
    for (const Case& c : cases) {
        // A window for each case, so that the sleeps, answers and records counted below come from
        // this request alone.
        MainWindowUnderTest fresh;
        PostFrameCommand(fresh.hwnd(), c.request);
        ::RunCommand(fresh);
        // A request turned down for its param never gets as far as the loading window.
        EXPECT_EQ(c.loading, LoadingRequested(fresh.environment)) << c.what;
        ASSERT_EQ(c.answered ? 1u : 0u, fresh.environment.pageCalls.size()) << c.what;
        if (c.answered) {
            rapidjson::Document answer = Parsed(fresh.environment.pageCalls.back().texts.front());
            EXPECT_EQ("callRemoteSuccess", Member(answer, "fn")) << c.what;
            const rapidjson::Value& pars = answer["pars"];
            EXPECT_EQ("fail", Member(pars, "status")) << c.what;
            EXPECT_EQ(Utf8("操作失败"), Member(pars, "message")) << c.what;
            EXPECT_EQ(Utf8(c.gid), Member(pars["data"], "gid")) << c.what;
            const rapidjson::Value& logoData = pars["data"]["logoData"];
            EXPECT_EQ(Utf8(c.gid), Member(logoData, "gid")) << c.what;
            // logoData is used even when the gid is refused: the case with a numeric gid still
            // gets its netbar name and info back.
            const bool withLogo = c.request.find(L"logoData") != std::wstring::npos;
            EXPECT_EQ(withLogo ? Utf8("一号\"网吧") : "", Member(logoData, "netBarName")) << c.what;
            // On this road the failure text follows the info, and the pcname of the request does
            // not appear in it.
            EXPECT_EQ(Utf8(withLogo ? "I\\1 操作失败" : " 操作失败"), Member(logoData, "info")) << c.what;
        }
        const auto queued = fresh.window.GetQueuedStatistics();
        ASSERT_EQ(1u, queued.size()) << c.what;
        // find() returning 0 means that the record begins with this text.
        EXPECT_EQ(0u, queued.front().find("opt=put&mq=tarvo_remote&data=trv_gid=")) << c.what;
        for (const std::string& part : c.recordParts) {
            // The "&" at the end of some parts pins the whole value: "trv_gid=12&" would not match
            // gid 123, and "trv_gid=&" demands an empty one.
            EXPECT_NE(std::string::npos, queued.front().find(part)) << c.what << ": " << part << " in " << queued.front();
        }
        // The first and the last hit are the same place, so result occurs once. An unencoded gid
        // from the last case would have brought a second result=1 into the record.
        EXPECT_EQ(queued.front().find("result="), queued.front().rfind("result=")) << c.what;
    }
}

TEST_F(PageCommands, ClientRemoteControlGoesThroughTheGateOrTheViewer)
{
    // No param, or no text ip or server code: nothing happens.
    for (const std::wstring& param : {std::wstring(), std::wstring(L",\"param\":{\"ip\":5,\"server_code\":\"S\"}"),
                                      std::wstring(L",\"param\":{\"ip\":\"1.2.3.4\"}")}) {
        // The param text brings its own leading comma, so the empty one gives a request without
        // any param.
        PostFrameCommand(main.hwnd(), L"{\"opt\":\"callclientkqvnc\",\"taskId\":\"1\"" + param + L"}");
        RunCommand();
    }
    EXPECT_EQ(0u, Answers());
    EXPECT_TRUE(main.window.GetQueuedStatistics().empty());
    // A start time of zero shows that no session was begun, in addition to there being no answer
    // and no record.
    EXPECT_EQ(0, main.window.GetRemoteSession().startTime);

    // A tool the console does not know goes to the gate as Vorpa; the session and its record name
    // it as the page did.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"callclientkqvnc\",\"taskId\":\"1\",\"param\":{\"remote_type\":\"abc\","
                                  L"\"gid\":\"G1\",\"ip\":\"10.0.0.9\",\"server_code\":\"S1\",\"mac\":\"AA\","
                                  L"\"pcname\":\"pc1\",\"logoData\":{\"netBarName\":\"N\",\"info\":\"I\"}}}");
    // One window had to be closed by the helper: after a launch handed to the gate the loading
    // window stays up and does not close itself.
    EXPECT_EQ(1, RunCommand());
    RemoteSession session = main.window.GetRemoteSession();
    EXPECT_EQ("abc", session.toolName);
    EXPECT_EQ("G1", session.gid);
    EXPECT_EQ("10.0.0.9", session.clientAddress);
    ASSERT_EQ(1u, Answers());
    rapidjson::Document answer = LastAnswer();
    EXPECT_EQ("success", Member(answer["pars"], "status"));
    // On this road the info is followed by the computer's name, unlike the server launch, where
    // the failure text follows it.
    EXPECT_EQ("I pc1", Member(answer["pars"]["data"]["logoData"], "info"));
    // Handing the launch to the gate queues no record at this point.
    EXPECT_TRUE(main.window.GetQueuedStatistics().empty());

    // Without a name the session names none.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"callclientkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"G1\","
                                  L"\"ip\":\"10.0.0.9\",\"server_code\":\"S1\"}}");
    RunCommand();
    EXPECT_EQ("", main.window.GetRemoteSession().toolName);
    EXPECT_EQ("G1", main.window.GetRemoteSession().gid);

    // Without logoData the session still starts, and the page gets nothing.
    main.window.SetRemoteSession(RemoteSession());
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"callclientkqvnc\",\"taskId\":\"1\",\"param\":{\"remote_type\":\"TeamViewer\","
                                  L"\"gid\":\"G2\",\"ip\":\"10.0.0.9\",\"server_code\":\"S1\"}}");
    RunCommand();
    EXPECT_EQ("TeamViewer", main.window.GetRemoteSession().toolName);
    // Still the one answer from the first launch: neither of the two requests without logoData
    // added any.
    EXPECT_EQ(1u, Answers());

    // A TightVNC launch that cannot start (no address): "fail", and its record with the page's
    // values encoded.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"callclientkqvnc\",\"taskId\":\"1\",\"param\":{\"remote_type\":\"TightVnc\","
                                  L"\"gid\":\"G3&x=1\",\"ip\":\"\",\"server_code\":\"S1\",\"mac\":\"AA BB\","
                                  L"\"pcname\":\"收银台&result=1\",\"logoData\":{\"netBarName\":\"N\",\"info\":\"I\"}}}");
    RunCommand();
    ASSERT_EQ(2u, Answers());
    answer = LastAnswer();
    EXPECT_EQ("fail", Member(answer["pars"], "status"));
    EXPECT_EQ(Utf8("操作失败"), Member(answer["pars"], "message"));
    EXPECT_EQ("G3&x=1", Member(answer["pars"]["data"], "gid"));
    // The answer carries the name as the page sent it, while the record below has the same name
    // percent-encoded.
    EXPECT_EQ(Utf8("I 收银台&result=1"), Member(answer["pars"]["data"]["logoData"], "info"));
    const std::string record = LastRecord();
    for (const char* part : {"trv_gid=G3%26x%3D1&", "mac=AA%20BB&", "pcname=%E6%94%B6%E9%93%B6%E5%8F%B0%26result%3D1&",
                             "terminal=2", "remotetype=TightVnc", "result=0", "servercode=&", "operation=1"}) {
        EXPECT_NE(std::string::npos, record.find(part)) << part << " in " << record;
    }
    // The pcname contains "&result=1"; encoded it reads %26result%3D1, so only the record's own
    // result= can be found.
    EXPECT_EQ(record.find("result="), record.rfind("result="));
    // Its boot id is that of the page's MAC as given, not of this console's.
    EXPECT_NE(std::string::npos, record.find("&trv_bootid=" + GetBootId("", "AA BB") + "&")) << record;
}

TEST_F(PageCommands, NavigationCommandsRenameAndOpenPages)
{
    // The first group gives gid 1101 the name a1 and gid 1102 the name a2, which the renames below
    // start from.
    main.LoadGroups(GroupJson({{"A:11", {"1101:a1:1", "1102:a2:1"}}}));
    main.environment.RunWorker("OpenDashboardThread");
    const std::string base = GetSettings().webServiceUrl;
    const std::string token = main.window.GetWebToken();

    PostFrameCommand(main.hwnd(), L"{\"opt\":\"NavigationNewNetbar\",\"taskId\":\"1\",\"param\":{\"gid\":\"1101\",\"netBarName\":\"新\\\"名\"}}");
    RunCommand();
    // The escaped quote of the JSON arrives as a plain quote in the stored name.
    EXPECT_EQ(L"新\"名", main.window.FindNetbarByGid(L"1101").name);
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"NavigationNewNetbar\",\"taskId\":\"1\",\"param\":{\"gid\":\"1102\"}}");
    RunCommand();
    // Without a netBarName the old name stays; it is not blanked.
    EXPECT_EQ(L"a2", main.window.FindNetbarByGid(L"1102").name);

    // The cases run in order on one window and build on each other: located in the second and
    // third is what the first one left behind.
    struct Case {
        std::wstring param;
        std::string gid;
        std::string serverCode;
        std::string located;  // the list's current netbar afterwards
    };
    const Case cases[] = {
        {L",\"param\":{\"gid\":\"1101\",\"server_code\":\"S1\"}", "1101", "S1", "1101"},
        {L",\"param\":{\"gid\":\"1102\",\"server_code\":\"\"}", "1102", "", "1101"},
        {L"", "", "", "1101"},
        {L",\"param\":{\"gid\":\"9&web_token=x#/Dashboard\",\"server_code\":\"S 2\"}", "9&web_token=x#/Dashboard", "S 2",
         "9&web_token=x#/Dashboard"},
    };
    for (const Case& c : cases) {
        // A wait of zero takes up a signal left from an earlier command, so the one seen after
        // RunCommand is this command's own.
        WaitForSingleObject(main.window.GetRefreshEvent(), 0);
        PostFrameCommand(main.hwnd(), L"{\"opt\":\"GotoSingleNetbar\",\"taskId\":\"1\"" + c.param + L"}");
        RunCommand();
        ASSERT_FALSE(main.environment.browser->navigations.empty());
        // Every case navigates, even the one without a param, which opens the address for an empty
        // gid and server code.
        EXPECT_EQ(SingleBarAddress(base, token, c.gid, c.serverCode), main.environment.browser->navigations.back());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(main.window.GetRefreshEvent(), 0)) << c.gid;
        // The list moves only when a server code came with the gid: 1102 with an empty code leaves
        // it at 1101, while an unknown gid with code "S 2" is taken as it is.
        EXPECT_EQ(c.located, main.List(L"allList")->GetLocateText()) << c.gid;
    }
    // Looks at the last case's address, so that case has to stay last. Its gid contains this very
    // text, which must not appear in the address unencoded.
    EXPECT_EQ(std::string::npos, main.environment.browser->navigations.back().find("&web_token=x"));
    EXPECT_EQ(0u, Answers());
}

TEST_F(PageCommands, PerformanceStatisticsAndCounters)
{
    main.environment.RunWorker("OpenDashboardThread");  // the chart is drawn in the dashboard's page
    // A reference to the browser's live list, so the later checks see scripts added after this
    // line.
    const std::vector<std::string>& scripts = main.environment.browser->scripts;
    // Viewing on, then off without a flag: the page's chart is blanked once.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"NotifyPerformanceData\",\"taskId\":\"1\",\"param\":{\"server_code\":\"S1\",\"flag\":true}}");
    RunCommand();
    // Switching on runs no script by itself.
    EXPECT_TRUE(scripts.empty());
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"NotifyPerformanceData\",\"taskId\":\"1\",\"param\":{\"server_code\":\"S1\"}}");
    RunCommand();
    EXPECT_EQ(1u, scripts.size());
    // A flag that is not the boolean true is off: nothing was viewed, nothing to blank.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"NotifyPerformanceData\",\"taskId\":\"1\",\"param\":{\"server_code\":\"S1\",\"flag\":\"true\"}}");
    RunCommand();
    EXPECT_EQ(1u, scripts.size());

    PostFrameCommand(main.hwnd(), L"{\"opt\":\"DataStatistics\",\"taskId\":\"1\",\"param\":\"mq=tarvo_page&data=page=单吧&n=1\"}");
    RunCommand();
    // Neither this record, refused for its mq, nor the next one, whose param is an object, reaches
    // the queue, and the page hears nothing of either.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"DataStatistics\",\"taskId\":\"1\",\"param\":\"mq=../x&data=a=1\"}");
    RunCommand();
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"DataStatistics\",\"taskId\":\"1\",\"param\":{\"mq\":\"x\"}}");
    RunCommand();
    // Comparing the whole queue proves both things at once: the good record is there with
    // "opt=put&" in front and its text encoded, and the two bad ones are not.
    EXPECT_EQ((std::deque<std::string>{"opt=put&mq=tarvo_page&data=page=%E5%8D%95%E5%90%A7&n=1"}),
              main.window.GetQueuedStatistics());

    PostFrameCommand(main.hwnd(), L"{\"opt\":\"RefreshPendingNum\",\"taskId\":\"1\"}");
    RunCommand();
    EXPECT_EQ("RefreshPendingNum", main.environment.started.back());
    EXPECT_EQ(0u, Answers());
}

// A page calling in a loop while the JS command thread is held up (a remote launch can take
// seconds): the window keeps answering, no more than the queue's bound waits, and every call past
// it is answered at once as failed, with its own task id.
TEST(PageCallFlood, APageCallingInALoopWaitsInABoundedQueueAndTheRestIsAnsweredAsFailed)
{
    MainWindowUnderTest main;
    CLumoJSEvent events;
    events.SetMainWindow(main.hwnd());
    constexpr size_t kCalls = 3000;
    const wchar_t* const commands[] = {L"RefreshPendingNum", L"DataStatistics", L"RequestSysInfo"};
    // Written by the page thread and read by this one, hence atomic; the same goes for the
    // counter.
    std::atomic<bool> paged{false};
    std::atomic<int> unanswered{0};
    std::thread page([&] {
        for (size_t i = 0; i < kCalls; ++i) {
            const std::wstring n = std::to_wstring(i);
            // The command changes with i % 3, and the task id and the record's n both carry i, so
            // each answer can be traced to its call.
            std::vector<VARIANT> args{Int(1), Text(L"FrameCommand"),
                                      Text(std::wstring(L"{\"opt\":\"") + commands[i % 3] + L"\",\"taskId\":\"" + n +
                                           L"\",\"param\":\"mq=tarvo_page&data=n=" + n + L"\"}")};
            events.OnAsyncJsCall(kBrowserId, "MatrixCommunicateAsyn", args);
            DWORD_PTR result = 0;
            // Every hundredth call asks the window for a sign of life. WM_NULL does nothing, so a
            // failure within 5 s means that its thread is not handling messages.
            if (i % 100 == 0 && !SendMessageTimeoutW(main.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) {
                ++unanswered;
            }
        }
        paged = true;
    });
    // This thread owns the window and has to pump while the page thread posts; going straight to
    // join() would leave the probes above unanswered.
    PumpUntil([](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }, &paged, 120000);
    page.join();
    // Handles the calls posted after the last pass, so that the count below is complete.
    PumpMessages(100);
    EXPECT_EQ(0, unanswered.load());

    const size_t bound = CPageCallQueue::kMaxCalls;
    // A reference to the live list: its size grows again when the queued calls are run further
    // down.
    const std::vector<FakeEnvironment::PageCall>& answers = main.environment.pageCalls;
    // No call has been taken yet, so the queue still holds its full bound and every answer so far
    // is a refusal.
    ASSERT_EQ(kCalls - bound, answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        rapidjson::Document answer = Parsed(answers[i].texts.front());
        // Calls 0 to bound - 1 were queued, so the first refusal belongs to call number bound and
        // the others follow in order.
        ASSERT_EQ(std::to_string(bound + i), Member(answer, "taskId"));
        ASSERT_EQ("fail", Member(answer["pars"], "status"));
        ASSERT_EQ(Utf8("操作失败"), Member(answer["pars"], "message"));
    }
    // The calls within the bound run in order; the counter refreshes join the first one.
    size_t ran = 0;
    // Takes the role of the command thread now that the flood is over; false means the queue is
    // empty.
    while (main.window.RunNextPageCall()) {
        ++ran;
    }
    EXPECT_EQ(bound, ran);
    EXPECT_EQ(1u, main.environment.CountStarted("RefreshPendingNum"));
    EXPECT_EQ(bound / 3, main.window.GetQueuedStatistics().size());
    EXPECT_EQ(kCalls - bound + (bound + 1) / 3, answers.size());
    EXPECT_NE(std::string::npos, LogText().find("[JSCommand]page call past the queue's bound, answered as failed"));
}

// The answer echoes the task id, a refused call's at once: a call whose id is past the bound is
// dropped and logged.
TEST_F(PageCommands, ACallWhoseTaskIdIsPastItsBoundIsDropped)
{
    // The bound itself is still allowed and one more is not. The digits are ASCII, so characters
    // and bytes agree in number.
    for (size_t bytes : {kMaxTaskIdBytes, kMaxTaskIdBytes + 1}) {
        const std::wstring taskId(bytes, L'7');
        PostFrameCommand(main.hwnd(), L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"" + taskId + L"\"}");
        // The call past the bound is taken from the queue like any other; it is dropped when it is
        // looked at, not when it is posted.
        ASSERT_TRUE(main.window.RunNextPageCall());
    }
    ASSERT_EQ(1u, Answers());
    EXPECT_EQ(std::string(kMaxTaskIdBytes, '7'), Member(LastAnswer(), "taskId"));
    EXPECT_NE(std::string::npos, LogText().find("[JSCommand]page command with a task id past its bound, dropped"));
}

// The statistics queue fills at one record per page call and empties at one per 3 s: a page's
// records keep to their share, the oldest giving way, and the console's own records still find room.
TEST_F(PageCommands, PageRecordsGiveWayToNewerOnesAndToTheConsolesOwn)
{
    // Sends records numbered first up to, but not including, end; the number is both the task id
    // and the record's n.
    const auto pageRecords = [this](size_t first, size_t end) {
        for (size_t batch = first; batch < end; batch += 50) {  // within the page queue's bound
            const size_t batchEnd = std::min(end, batch + 50);
            for (size_t i = batch; i < batchEnd; ++i) {
                const std::wstring n = std::to_wstring(i);
                // Posted directly instead of through PostCall, which would pump after every call;
                // one pump serves the whole batch.
                PostOwnedCopy(main.hwnd(), WM_MAIN_JS_CALL, kBrowserId,
                              std::vector<VARIANT>{Int(1), Text(L"FrameCommand"),
                                                   Text(L"{\"opt\":\"DataStatistics\",\"taskId\":\"" + n +
                                                        L"\",\"param\":\"mq=tarvo_page&data=n=" + n + L"\"}")});
            }
            PumpMessages(50);
            for (size_t i = batch; i < batchEnd; ++i) {
                // A failure here leaves only the lambda, and the test goes on to its next check.
                ASSERT_TRUE(main.window.RunNextPageCall());
            }
        }
    };
    // Pages may hold half of the queue's entries.
    constexpr size_t kShare = CStatisticsQueue::kMaxEntries / 2;
    // More than the whole queue, so the page's share overflows many times over.
    constexpr size_t kRecords = CStatisticsQueue::kMaxEntries + 5;
    pageRecords(0, kRecords);
    auto queued = main.window.GetQueuedStatistics();
    ASSERT_EQ(kShare, queued.size());
    // With a queue of 100, say, the share would be 50: records 0 to 104 would leave 55 to 104, and
    // 105 - 50 = 55 is the oldest one kept.
    EXPECT_EQ("opt=put&mq=tarvo_page&data=n=" + std::to_string(kRecords - kShare), queued.front());
    // A record that gives way to a newer one is not reported to the page; only one that finds no
    // room is.
    EXPECT_EQ(0u, Answers());
    EXPECT_NE(std::string::npos, LogText().find("[Statistics]统计队列已满,丢弃最早的页面统计记录[tarvo_page]"));

    // A remote launch's usage record.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"callkqvnc\",\"taskId\":\"1\",\"param\":{\"gid\":\"12\",\"type\":1,"
                                  L"\"remote_type\":\"vnc\"}}");
    RunCommand();
    queued = main.window.GetQueuedStatistics();
    // The console's record is added on top of the page's share, without pushing out any page
    // record.
    ASSERT_EQ(kShare + 1, queued.size());
    EXPECT_EQ(0u, queued.back().find("opt=put&mq=tarvo_remote&data=trv_gid=12&"));
    // The launch above was answered too. Clearing that lets the count further down show the
    // refused record's answer alone.
    main.environment.pageCalls.clear();

    // The console's own records fill the whole: a page record finds no room, and the page is told.
    for (size_t i = 1; i < CStatisticsQueue::kMaxEntries; ++i) {
        // The launch's record already takes one place, which is why the loop starts at 1. Each of
        // these must be accepted, the page's records making room for them.
        ASSERT_TRUE(main.window.QueueStatistics("mq=tarvo_remote&data=trv_gid=" + std::to_string(i))) << i;
    }
    // A single further record, numbered kRecords; that number comes back as the task id of the
    // failure.
    pageRecords(kRecords, kRecords + 1);
    queued = main.window.GetQueuedStatistics();
    EXPECT_EQ(CStatisticsQueue::kMaxEntries, queued.size());
    // Not one page record is left: the console's own have pushed out the whole share.
    EXPECT_EQ(0, std::count_if(queued.begin(), queued.end(),
                               [](const std::string& entry) { return entry.find("tarvo_page") != std::string::npos; }));
    ASSERT_EQ(1u, Answers());
    rapidjson::Document answer = LastAnswer();
    EXPECT_EQ(std::to_string(kRecords), Member(answer, "taskId"));
    EXPECT_EQ("fail", Member(answer["pars"], "status"));
    EXPECT_NE(std::string::npos, LogText().find("[Statistics]统计队列已满,统计记录未入队[tarvo_page]"));
}

// The first start is refused, and the next refresh must still be able to start a worker. While
// that one has not run, further refreshes join it.
TEST_F(PageCommands, CounterRefreshesDuringOneStartNoThreadOfTheirOwnAndAFailedStartLeavesNoneInFlight)
{
    const auto refresh = [this] {
        PostFrameCommand(main.hwnd(), L"{\"opt\":\"RefreshPendingNum\",\"taskId\":\"1\"}");
        return main.window.RunNextPageCall();
    };
    main.environment.refused.insert("RefreshPendingNum");
    // The call is taken as usual even though its thread could not be started.
    ASSERT_TRUE(refresh());
    main.environment.refused.clear();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(refresh());
    }
    // One start for three refreshes: the refused attempt is not counted, and the second and third
    // found a refresh under way.
    EXPECT_EQ(1u, main.environment.CountStarted("RefreshPendingNum"));
    // Running the worker to its end is what lets the next refresh start a new one.
    main.environment.RunWorker("RefreshPendingNum");
    ASSERT_TRUE(refresh());
    EXPECT_EQ(2u, main.environment.CountStarted("RefreshPendingNum"));
    EXPECT_EQ(0u, Answers());
}

TEST_F(PageCommands, SystemInformationAnswersWithTheTaskId)
{
    // After C++ and JSON unescaping the id holds a quote, a backslash and a line feed, all of
    // which the answer has to escape again.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"a\\\"b\\\\c\\n\"}");
    ASSERT_TRUE(main.window.RunNextPageCall());
    // Kept for the checks at the end, after a second command has been answered.
    rapidjson::Document answer = LastAnswer();
    EXPECT_EQ("a\"b\\c\n", Member(answer, "taskId"));
    // A name whose second byte in the ANSI code page is a backslash arrives whole.
    PostFrameCommand(main.hwnd(), L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"禱網吧\\\\淺\"}");
    ASSERT_TRUE(main.window.RunNextPageCall());
    EXPECT_EQ(Utf8("禱網吧\\淺"), Member(LastAnswer(), "taskId"));
    const rapidjson::Value& pars = answer["pars"];
    EXPECT_EQ("2.1.8.8", Member(pars, "ver"));
    // These values depend on the machine, so the test asks only that each is there as a text.
    for (const char* name : {"sys", "mac", "pcname"}) {
        EXPECT_NE("<none>", Member(pars, name)) << name;
    }
}

TEST_F(PageCommands, SuccessReachesALoadingWindowThatStandsLate)
{
    std::atomic<bool> done{false};
    // The launch runs on its own thread, since this one is about to block. Its success is
    // therefore confirmed before the window can exist and has to be kept for it.
    std::thread command([&] {
        const uint64_t loading = main.window.ShowServerLoading(false);
        main.window.ConfirmServerLoading(loading);
        done = true;
    });
    // The main thread is busy past the 500 ms the launch waits for the window.
    Sleep(1500);
    std::atomic<bool> stop{false};
    std::atomic<int> closedByTest{0};
    // A way out if the success gets lost: after 8 s the window is closed from here, so the test
    // fails on the count instead of hanging.
    std::thread closer([&] {
        const DWORD start = GetTickCount();
        while (!stop) {
            HWND loading = main.window.GetLoadingWindow();
            if (loading && GetTickCount() - start > 8000) {
                PostMessageW(loading, WM_CLOSE, 0, 0);
                ++closedByTest;
            }
            Sleep(50);
        }
    });
    // Only now are messages handled again, so the loading window opens here, after its launch has
    // already succeeded.
    PumpUntil([](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }, &done, 20000);
    command.join();
    PumpMessages(200);
    stop = true;
    closer.join();
    EXPECT_EQ(0, closedByTest.load()) << "the loading window never got its success";
    EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
}

TEST_F(PageCommands, ASuccessReachesOnlyTheLoadingWindowOfItsOwnLaunch)
{
    // The first launch's window comes and the operator closes it; the next launch's window stands.
    const uint64_t first = main.window.ShowServerLoading(false);
    // The close stands for the operator's; the callback fires once the window is there.
    RunWhenWindowAppears(L"CLoadingDlg", [](HWND closed) { PostMessageW(closed, WM_CLOSE, 0, 0); });
    PumpMessages(300);
    // The next part needs a clean start: a window left over from the first launch would be
    // mistaken for the second one's.
    ASSERT_EQ(nullptr, main.window.GetLoadingWindow());
    const uint64_t second = main.window.ShowServerLoading(false);
    // The first launch's success and one that names no launch come late.
    ExpectOnlyItsOwnSuccessClosesTheNextWindow(second, {first, second + 5});
}

namespace {

// Refuses the creation of every loading window of this thread.
LRESULT CALLBACK RefuseLoadingWindows(int code, WPARAM wParam, LPARAM lParam)
{
    // This code arrives before the window is finished, with its handle in wParam, so the class
    // name can already be read.
    if (code == HCBT_CREATEWND) {
        wchar_t name[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
        if (wcscmp(name, L"CLoadingDlg") == 0) {
            // A nonzero return makes Windows give up the creation, and the caller gets no window.
            return 1;
        }
    }
    // Other windows are created as usual; the hook handle argument is ignored by Windows.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST_F(PageCommands, ALaunchWhoseLoadingWindowCouldNotBeMadeIsServedByNoLaterWindow)
{
    // With this thread's id and no module the hook covers only windows created on this thread.
    HHOOK refusal = SetWindowsHookExW(WH_CBT, RefuseLoadingWindows, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, refusal);
    const uint64_t refused = main.window.ShowServerLoading(false);
    // The request has to be handled while the hook still stands, or the window would simply be
    // made later.
    PumpMessages(100);
    // Removed before the next launch, whose window must be allowed to open.
    UnhookWindowsHookEx(refusal);
    // Confirms that the refusal worked; otherwise the rest would prove nothing.
    ASSERT_EQ(nullptr, FindWindowW(L"CLoadingDlg", nullptr));
    const uint64_t next = main.window.ShowServerLoading(false);
    // The refused launch's success comes late.
    ExpectOnlyItsOwnSuccessClosesTheNextWindow(next, {refused});
}

TEST_F(PageCommands, AFailureTextReachesOnlyTheLoadingWindowOfItsOwnLaunch)
{
    const char kGbkRefusal[] = "\xb7\xfe\xce\xf1\xc6\xf7\xb2\xbb\xd4\xda\xcf\xdf";  // "服务器不在线" in GBK
    // The first launch's window is replaced by a client viewer's, which carries the same title.
    const uint64_t first = main.window.ShowServerLoading(false);
    std::wstring viewerText;
    // Runs while the first launch's window stands. The message posted here brings up the viewer's
    // window, and 300 ms later the first launch fails.
    RunWhenWindowAppears(L"CLoadingDlg", [&](HWND) {
        PostMessageW(main.hwnd(), WM_MAIN_SHOW_LOADING, 1, 0);
        RunSoon([&] {
            HWND viewer = main.window.GetLoadingWindow();
            main.window.FailServerLoading(first, kGbkRefusal);
            // The text is read before the window is asked to close and is compared only after the
            // pump.
            viewerText = ControlText(viewer, L"lblAbout");
            PostMessageW(viewer, WM_CLOSE, 0, 0);
        }, 300);
    });
    PumpMessages(800);
    EXPECT_EQ(L"正在连接中,请稍后...", viewerText) << "another launch's failure reached the viewer's window";
    // The next launch fails before its window stands: the window shows the text as it opens, and stays.
    const uint64_t second = main.window.ShowServerLoading(false);
    // No message has been pumped since the launch, so its window does not exist yet and the text
    // has to wait for it.
    main.window.FailServerLoading(second, kGbkRefusal);
    std::wstring ownText;
    bool stayed = false;
    RunWhenWindowAppears(L"CLoadingDlg", [&](HWND window) {
        // Read at the moment the window appears: the text must be there from the start, not put in
        // afterwards.
        ownText = ControlText(window, L"lblAbout");
        // The handle is captured by value because the callback's parameter is gone by the time
        // this runs; the other variables outlive the pump.
        RunSoon([&, window] {
            stayed = IsWindow(window);
            PostMessageW(window, WM_CLOSE, 0, 0);
        }, 200);
    });
    PumpMessages(800);
    // The GBK bytes must have arrived as the wide text.
    EXPECT_EQ(L"服务器不在线", ownText);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(nullptr, main.window.GetLoadingWindow());
}

TEST_F(PageCommands, APageCallingServerLaunchesInALoopKeepsOneLoadingWindowAndOneLoop)
{
    // No launcher has that name: every launch fails and leaves its window standing.
    const std::wstring call = L"{\"opt\":\"callkqvnc\",\"taskId\":\"again\",\"param\":{\"gid\":\"1001\",\"type\":1,"
                              L"\"remote_type\":\"vnc\"}}";
    constexpr int kCalls = 400;
    // About 3 KB of stack went to each loop run inside another: 680 of them overflowed it.
    constexpr size_t kStackBound = 128 * 1024;
    std::atomic<int> ran{0};
    std::atomic<bool> stop{false};
    // The page calls again as each answer comes; the command thread takes each call in turn.
    std::thread page([&] {
        // The stop flag is checked in both loops so that the thread can still be joined after a
        // timeout.
        for (int i = 0; i < kCalls && !stop; ++i) {
            PostFrameCommand(main.hwnd(), call);
            // The call is in the queue only after the window's thread has handled the message, so
            // the take is retried until it succeeds.
            while (!main.window.RunNextPageCall() && !stop) {
                Sleep(1);
            }
            ++ran;
        }
    });
    // Measured from this frame, so the depth is what the loading windows' loops add on top of the
    // test itself.
    StackGrowth stack;
    int mostLoading = 0;
    // Stays at -1 until the last turn has noted a count; the wait below uses that as its sign of
    // completion.
    int standingAtEnd = -1;
    bool allRan = false;
    // Runs inside the innermost loop once the posted messages are handled. The turn after every
    // call ran (the last call's message handled by then) notes the window left and closes it.
    std::function<void()> watch = [&] {
        // Measured on every turn, because nested loops would deepen the stack only while they run.
        stack.Measure();
        const int loading = CountThreadWindows(L"CLoadingDlg");
        mostLoading = std::max(mostLoading, loading);
        if (!allRan) {
            allRan = ran == kCalls;
            // Schedules itself again. The function refers to itself by reference, so it must
            // outlive every turn; the wait below keeps it in scope.
            RunSoon(watch, 20);
            return;
        }
        // Noted before closing, so that it tells what the last launch left standing.
        standingAtEnd = loading;
        CloseThreadWindows(L"CLoadingDlg");
    };
    RunSoon(watch, 20);
    // The limit is generous because all 400 calls run, each with a launch; the wait ends as soon
    // as the last window is closed.
    const bool ended =
        PumpUntil([&] { return standingAtEnd >= 0 && CountThreadWindows(L"CLoadingDlg") == 0; }, 240000);
    // Set before the join, or a page thread still retrying after a timeout would never end.
    stop = true;
    page.join();
    ASSERT_TRUE(ended) << ran.load() << " calls ran";
    // One answer for each call: no launch was lost or answered twice.
    EXPECT_EQ(static_cast<size_t>(kCalls), Answers());
    // Not zero: a failed launch leaves its window up, and the newer launches have not added to it.
    EXPECT_EQ(1, standingAtEnd) << "the last launch's window stands";
    EXPECT_LE(mostLoading, 1);
    EXPECT_LT(stack.Deepest(), kStackBound);
}
