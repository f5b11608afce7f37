// The server remote launchers against the stand-in web service, the stand-in agents and the
// stand-in tools (tests/remote_launchers_test.py runs this from a folder on its own drive, with
// "tvnviewer.exe" and "vorpa\vorpaclient.exe" beside it).
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleWindowNames.h"
#include "Crypto.h"
#include "Files.h"
#include "Http.h"
#include "KQVncAssembly3389.h"
#include "KQVncAssemblyTightVnc.h"
#include "PrivateAccess.h"
#include "ProcessWide.h"
#include "Processes.h"
#include "RemoteUsageReport.h"
#include "RemoteWindowMessages.h"
#include "Settings.h"
#include "StandInService.h"
#include "StartupContext.h"
#include "StatisticsQueue.h"
#include "TextConvert.h"

namespace {

const char kServerRemotePath[] = "clientapi/server/remote";
const char kResolvedRelay[] = "127.0.0.8";

// Read with every sharing mode, so that the launcher can delete the file meanwhile.
std::string ReadWhole(const std::wstring& path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

void WriteWhole(const std::wstring& path, const std::string& text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// The command lines a stand-in tool recorded, one per start.
std::vector<std::string> Starts(const std::wstring& tool)
{
    std::vector<std::string> lines;
    std::istringstream text(ReadWhole(tool + L".starts"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// Waits for start number count of the tool; its command line after the quoted path, or "<none>".
std::string WaitForStart(const std::wstring& tool, size_t count)
{
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> lines = Starts(tool);
        if (lines.size() >= count) {
            const std::string& line = lines[count - 1];
            size_t end = line.find("\" ");
            return end == std::string::npos ? line : line.substr(end + 2);
        }
        Sleep(50);
    }
    return "<none>";
}

std::wstring Viewer()
{
    return AnsiToWideString(GetExeDir()) + L"\\tvnviewer.exe";
}

rapidjson::Document Request(const std::string& paramJson)
{
    rapidjson::Document request;
    request.Parse(("{\"opt\":\"callkqvnc\",\"taskId\":\"t1\",\"param\":" + paramJson + "}").c_str());
    EXPECT_FALSE(request.HasParseError()) << paramJson;
    return request;
}

// A window of this process that records the messages the launchers post to it.
class RecordingWindow {
public:
    struct Seen {
        UINT message;
        WPARAM wParam;
    };

    RecordingWindow(const wchar_t* className, const wchar_t* title)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        m_hwnd = CreateWindowW(className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~RecordingWindow() { DestroyWindow(m_hwnd); }
    HWND hwnd() const { return m_hwnd; }

    std::vector<Seen> Take()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::vector<Seen> taken;
        taken.swap(m_seen);
        return taken;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message >= WM_USER) {
            self->m_seen.push_back({message, wParam});
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
    std::vector<Seen> m_seen;
};

// Where the launch's own loading window would show a failure text.
class RecordingFailureView : public ILaunchFailureView {
public:
    void ShowFailure(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return "<closed>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

class ServerLaunchers : public ::testing::Test {
protected:
    void SetUp() override { g_startupContext.SetRemoteServerIp(kResolvedRelay); }
    void TearDown() override { ResetStandIn(); }

    RecordingWindow mainWindow{kMainWindowClass, kConsoleTitle};
    RecordingFailureView failures;
};

}  // namespace

TEST_F(ServerLaunchers, TightVncRoadsStartTheViewerWithCheckedArguments)
{
    // The agents answer the same command only once a second: each case's server code differs.
    const std::string direct = R"({"gid":"reach-enc","server_code":"SRV-#","server_ip":"127.0.0.1")";
    // The agent answers by the gid it gets: "silent" never answers, "reach-enc" always does, so
    // a probe that swapped gid and server code would connect directly here.
    const std::string relay = R"({"gid":"silent","server_code":"reach-enc","server_ip":"127.0.0.1")";
    const std::string defaultCode = R"({"TightVnc":"SrvMachine01#SrvPass#01","RemoteServerIP":"relay.test"})";
    const std::string noRelayCode = R"({"TightVnc":"SrvMachine02#SrvPass#02"})";
    struct Case {
        std::string param;
        std::string remote;
        const char* resolvedRelay;
        const char* arguments;  // null: refused, nothing starts
    } cases[] = {
        {direct + "}", defaultCode, kResolvedRelay,
         "-host=127.0.0.1 -password=SrvPass#01 -scale=auto -showwallpaper=yes -user8bit=no"},
        {direct + R"(,"viewonly":1})", defaultCode, kResolvedRelay,
         "-host=127.0.0.1 -password=SrvPass#01 -scale=auto -showwallpaper=yes -user8bit=no -viewonly=yes"},
        {relay + "}", defaultCode, kResolvedRelay,
         "-host=relay.test:12590 -password=SrvPass#01 -machinecode=SrvMachine01 -scale=auto"},
        {relay + R"(,"viewonly":1})", noRelayCode, kResolvedRelay,
         "-host=127.0.0.8:12590 -password=SrvPass#02 -machinecode=SrvMachine02 -scale=auto -viewonly=yes"},
        // A client machine's code, asked for by its MAC when there is no server code.
        {R"({"gid":"reach-mac","server_code":"","mac":"00-11-22-33-44-55","server_ip":"127.0.0.1"})", "{}",
         kResolvedRelay, "-host=127.0.0.1 -password=TvPass0002 -scale=auto -showwallpaper=yes -user8bit=no"},
        // The relay is not resolved yet and the service names none.
        {relay + "}", noRelayCode, "", nullptr},
        // Hostile values from the service.
        {relay + "}", R"({"TightVnc":"SrvMachine03#Srv Pass03"})", kResolvedRelay, nullptr},
        {direct + "}", R"({"TightVnc":"SrvMachine04#SrvPass\"04"})", kResolvedRelay, nullptr},
        {relay + "}", R"({"TightVnc":"SrvMach\u000105#SrvPass05"})", kResolvedRelay, nullptr},
        {relay + "}", R"({"TightVnc":"SrvMachine06#SrvPass06","RemoteServerIP":"relay.test -x"})", kResolvedRelay,
         nullptr},
        {relay + "}", R"({"TightVnc":"SrvMachine07#SrvPass07\r\n-x"})", kResolvedRelay, nullptr},
        // 127 characters with the view-only suffix start; 128 would have to be cut, and the cut
        // would hand over full control.
        {direct + R"(,"viewonly":1})", R"({"TightVnc":"SrvMachine08#)" + std::string(43, 'P') + "\"}",
         kResolvedRelay,
         "-host=127.0.0.1 -password=PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP -scale=auto -showwallpaper=yes "
         "-user8bit=no -viewonly=yes"},
        {direct + R"(,"viewonly":1})", R"({"TightVnc":"SrvMachine09#)" + std::string(44, 'P') + "\"}",
         kResolvedRelay, nullptr},
    };
    size_t started = Starts(Viewer()).size();
    int sequence = 0;
    for (Case& c : cases) {
        size_t mark = c.param.find("SRV-#");
        if (mark != std::string::npos)
            c.param.replace(mark, 5, "SRV-" + std::to_string(++sequence));
        ScriptAnswer(kServerRemotePath, SealedRemoteAnswer(c.remote));
        g_startupContext.SetRemoteServerIp(c.resolvedRelay);
        CKQVncAssemblyTightVnc launcher;
        bool launched = launcher.Launch(Request(c.param), false, failures);
        EXPECT_EQ(c.arguments != nullptr, launched) << c.param << c.remote;
        if (c.arguments) {
            EXPECT_EQ(c.arguments, WaitForStart(Viewer(), ++started)) << c.param << c.remote;
        } else {
            EXPECT_EQ(started, Starts(Viewer()).size()) << c.param << c.remote;
        }
        std::vector<RecordingWindow::Seen> seen = mainWindow.Take();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(static_cast<UINT>(WM_MAIN_REMOTE_CODE_RESULT), seen[0].message);
        EXPECT_EQ(1u, seen[0].wParam);  // the code itself was fetched every time
    }
    Sleep(2000);
    EXPECT_EQ(started, Starts(Viewer()).size());
}

TEST_F(ServerLaunchers, CopyModePutsTheCodeOnTheClipboardAndStartsNothing)
{
    size_t started = Starts(Viewer()).size();
    CKQVncAssemblyTightVnc launcher;
    EXPECT_TRUE(launcher.Launch(Request(R"({"gid":"reach-enc","server_code":"SRV-1","copy":1})"), true, failures));
    EXPECT_EQ("SrvMachine01#SrvPass#01", ClipboardText());
    std::vector<RecordingWindow::Seen> seen = mainWindow.Take();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(static_cast<UINT>(WM_MAIN_REMOTE_CODE_RESULT), seen[0].message);
    EXPECT_EQ(1u, seen[0].wParam);
    Sleep(1500);
    EXPECT_EQ(started, Starts(Viewer()).size());
}

TEST_F(ServerLaunchers, AServiceRefusalGoesToTheLaunchsOwnFailureView)
{
    // A window that carries the server-mode loading title is not the launch's own: it gets nothing.
    RecordingWindow titled(L"LoadingStandIn", kServerLoadingTitle);
    size_t started = Starts(Viewer()).size();
    ScriptAnswer(kServerRemotePath, JsonAnswer(R"({"status":400,"info":"\u670d\u52a1\u5668\u4e0d\u5728\u7ebf"})"));
    CKQVncAssemblyTightVnc launcher;
    EXPECT_FALSE(launcher.Launch(Request(R"({"gid":"reach-enc","server_code":"SRV-1","server_ip":"127.0.0.1"})"), false, failures));
    EXPECT_EQ(std::vector<std::string>{"服务器不在线"}, failures.shown);
    EXPECT_TRUE(titled.Take().empty());
    std::vector<RecordingWindow::Seen> seen = mainWindow.Take();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(0u, seen[0].wParam);
    // Without "param" nothing is asked of the service.
    ResetStandIn();
    EXPECT_FALSE(launcher.Launch(Request("null"), false, failures));
    EXPECT_TRUE(RecordedRequests(kServerRemotePath).empty());
    EXPECT_EQ(1u, failures.shown.size());
    EXPECT_EQ(started, Starts(Viewer()).size());
}

namespace {

// The page's "remote" member: the shared-key cipher text of {"3389": target}, URL-safe.
std::string SealedTarget(const std::string& targetJson)
{
    std::string sealed = AesEncrypt("{\"3389\":" + targetJson + "}", GetSharedKey());
    ToUrlSafeBase64(sealed);
    std::string escaped;
    for (char c : sealed)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

rapidjson::Document RemoteDesktopRequest(const std::string& targetJson)
{
    return Request(R"({"gid":"1001","remote":")" + SealedTarget(targetJson) + "\"}");
}

// The size of the file at the path, without opening it; -1 when there is none.
long long SizeAt(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Runs the launch while another thread keeps the last text the file had. What the test planted at
// the path is never opened: a handle on it, even one that allows deleting, would leave its name
// in place until closed, and the launcher, rightly, refuses a name it could not remove.
bool LaunchWatchingTheFile(std::string& fileText)
{
    const std::wstring path = RemoteDesktopFilePath();
    const long long planted = SizeAt(path);
    std::atomic<bool> done(false);
    std::thread watcher([&] {
        while (!done) {
            const long long size = SizeAt(path);
            std::string text = size > 0 && size != planted ? ReadWhole(path) : std::string();
            if (!text.empty())
                fileText = text;
            Sleep(5);
        }
    });
    CKQVncAssembly3389 launcher;
    RecordingFailureView failures;
    bool launched = launcher.Launch(RemoteDesktopRequest(R"({"domain":"10.1.2.3","username":"admin","port":"3389"})"), false, failures);
    done = true;
    watcher.join();
    return launched;
}

class RemoteDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFileW(Viewer().c_str(), client.c_str(), FALSE));
        DeleteFileW((client + L".starts").c_str());
    }
    void TearDown() override
    {
        DeleteFileW(client.c_str());
        DeleteFileW((client + L".starts").c_str());
        DeleteFileW(RemoteDesktopFilePath().c_str());
    }

    const std::wstring client = SystemToolPath(L"mstsc.exe");
    RecordingFailureView failures;
};

}  // namespace

TEST_F(RemoteDesktop, WritesTheFileFreshStartsTheSystemClientAndRemovesTheFile)
{
    const std::wstring path = RemoteDesktopFilePath();
    EXPECT_EQ(L"R:\\TesselMgr.rdp", path);  // the driver runs this from drive R:
    // An older, longer file is replaced, not appended to or left in part.
    WriteWhole(path, std::string(4000, 'o') + "\r\npassword 51:b:0123\r\n");
    // A search for "mstsc" would find this one in the console's folder first.
    const std::wstring decoy = AnsiToWideString(GetExeDir()) + L"\\mstsc.exe";
    ASSERT_TRUE(CopyFileW(Viewer().c_str(), decoy.c_str(), FALSE));
    std::string fileText;
    ASSERT_TRUE(LaunchWatchingTheFile(fileText));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ("R:\\TesselMgr.rdp", WaitForStart(client, 1));
    EXPECT_TRUE(Starts(decoy).empty());
    DeleteFileW(decoy.c_str());

    std::vector<std::string> lines;
    for (size_t start = 0; start <= fileText.size();) {
        size_t end = fileText.find("\r\n", start);
        lines.push_back(fileText.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? fileText.size() + 1 : end + 2;
    }
    ASSERT_EQ(24u, lines.size()) << fileText;
    EXPECT_EQ("screen mode id:i:0", lines[0]);
    EXPECT_EQ("winposstr:s:2,3,188,8,1062,721", lines[4]);
    EXPECT_EQ("full address:s:10.1.2.3:3389", lines[5]);
    EXPECT_EQ("username:s:admin", lines[15]);
    EXPECT_EQ("alternate shell:s:", lines[16]);
    EXPECT_EQ("bitmapcachepersistenable:i:1", lines[23]);
    EXPECT_EQ(std::string::npos, fileText.find("password"));
    EXPECT_EQ(std::string::npos, fileText.find('\n', fileText.size() - 1));
}

TEST_F(RemoteDesktop, RefusedTargetsWriteNothingAndStartNothing)
{
    const std::string longDomain(256, 'd');
    const char* targets[] = {
        R"({"domain":"","username":"admin","port":"3389"})",
        R"({"domain":"10.1.2.3","username":"admin","port":""})",
        R"({"domain":"10.1.2.3\n/admin","username":"admin","port":"3389"})",
        R"({"domain":"10.1.2.3","username":"admin\r\npassword 51:b:1","port":"3389"})",
        R"({"domain":"10.1.2.3","username":"ad\u0085min","port":"3389"})",
        R"({"domain":"10.1.2.3","username":"admin","port":"33\t89"})",
        R"(null)",
    };
    for (const char* target : targets) {
        CKQVncAssembly3389 launcher;
        EXPECT_FALSE(launcher.Launch(RemoteDesktopRequest(target), false, failures)) << target;
    }
    CKQVncAssembly3389 launcher;
    EXPECT_FALSE(
        launcher.Launch(RemoteDesktopRequest(R"({"domain":")" + longDomain + R"(","port":"3389"})"), false, failures));
    EXPECT_FALSE(
        launcher.Launch(Request(R"({"remote":")" + SealedTarget(R"({"domain":"a","port":"1"})") + "\"}"), false, failures));
    EXPECT_FALSE(launcher.Launch(Request(R"({"gid":"1001","remote":7})"), false, failures));
    EXPECT_FALSE(launcher.Launch(Request(R"({"gid":"1001","remote":"not a cipher text"})"), false, failures));
    EXPECT_EQ(GetFileAttributesW(RemoteDesktopFilePath().c_str()), INVALID_FILE_ATTRIBUTES);
    Sleep(1500);
    EXPECT_TRUE(Starts(client).empty());
}

// Whatever another program left at the path is removed, never written through: a second name of
// another file (a hard link) loses its name, and what cannot be removed is refused.
TEST_F(RemoteDesktop, ANamePlantedAtThePathIsReplacedNeverFollowed)
{
    const std::wstring path = RemoteDesktopFilePath();
    const std::wstring victim = AnsiToWideString(GetExeDir()) + L"\\victim.txt";
    WriteWhole(victim, "not for the console");
    ASSERT_TRUE(CreateHardLinkW(path.c_str(), victim.c_str(), nullptr));
    std::string fileText;
    ASSERT_TRUE(LaunchWatchingTheFile(fileText));
    EXPECT_EQ("not for the console", ReadWhole(victim));
    EXPECT_EQ(0u, fileText.find("screen mode id:i:0\r\n")) << fileText;
    EXPECT_EQ("R:\\TesselMgr.rdp", WaitForStart(client, 1));
    DeleteFileW(victim.c_str());

    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    CKQVncAssembly3389 launcher;
    EXPECT_FALSE(launcher.Launch(RemoteDesktopRequest(R"({"domain":"10.1.2.3","username":"admin","port":"3389"})"), false, failures));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    RemoveDirectoryW(path.c_str());
    Sleep(1500);
    EXPECT_EQ(1u, Starts(client).size());
}

// The file left behind is one that only this user, SYSTEM and the administrators may open: the
// drive root's own access list would let every local user rewrite it.
TEST_F(RemoteDesktop, AClientThatCannotStartLeavesThePrivateFileAndFails)
{
    ASSERT_TRUE(DeleteFileW(client.c_str()));
    CKQVncAssembly3389 launcher;
    EXPECT_FALSE(
        launcher.Launch(RemoteDesktopRequest(R"({"domain":"10.1.2.3","username":"","port":"3389"})"), false, failures));
    std::string text = ReadWhole(RemoteDesktopFilePath());
    EXPECT_NE(std::string::npos, text.find("full address:s:10.1.2.3:3389\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nusername:s:\r\n")) << text;
    EXPECT_EQ("", PrivateAccessProblem(RemoteDesktopFilePath()));
}

namespace {

class QueueHost : public IRemoteLaunchHost {
public:
    std::string GetAccount() const override { return "13800000000"; }
    bool QueueStatistics(const std::string& record) override { return queue.Queue(record); }
    CStatisticsQueue queue;
};

std::string LastStatisticsRecord()
{
    std::string body;
    HttpGet("__last", "http://127.0.0.1:8888", body);
    return body;
}

}  // namespace

TEST(ServerLaunchUsage, RecordsReachTheStatisticsServerThroughTheHost)
{
    struct Case {
        const char* param;
        bool launched;
        bool copyOnly;
        const char* expected;  // the record after trv_bootid's value
    } cases[] = {
        {R"({"gid":"1001","server_code":"SRV-1","pcname":"一号服务器","remote_type":"TightVnc"})", true, false,
         "&mobile=13800000000&terminal=1&remotetype=TightVnc&ver=2.1.8.8&time=1234&result=1&servercode=SRV-1"
         "&operation=1"},
        {R"({"gid":"1001","server_code":"SRV-1","remote_type":"TightVnc","copy":1})", true, true,
         "&mobile=13800000000&terminal=1&remotetype=TightVnc&ver=2.1.8.8&time=1234&result=1&servercode=SRV-1"
         "&operation=0"},
        {R"({"gid":"1001","remote_type":"3389"})", false, false,
         "&mobile=13800000000&terminal=1&remotetype=3389&ver=2.1.8.8&time=1234&result=0&servercode=&operation=1"},
    };
    for (const Case& c : cases) {
        QueueHost host;
        QueueRemoteUsage(host, ServerLaunchUsage(Request(c.param), "1001", c.launched, c.copyOnly, 1234));
        host.queue.SendCycle(PutStatistics);
        EXPECT_TRUE(host.queue.Entries().empty()) << c.param;
        std::string record = LastStatisticsRecord();
        EXPECT_EQ(0u, record.find("opt=put&mq=tarvo_remote&data=trv_gid=1001&mac=&pcname=")) << record;
        if (strstr(c.param, "pcname")) {
            EXPECT_NE(std::string::npos, record.find("&pcname=%E4%B8%80%E5%8F%B7%E6%9C%8D%E5%8A%A1%E5%99%A8&"))
                << record;
        }
        EXPECT_NE(std::string::npos, record.find("&trv_bootid=")) << record;
        EXPECT_EQ(record.size() - strlen(c.expected), record.rfind(c.expected)) << record;
    }
}

TEST(RemoteToolStandIns, TheVorpaClientShowsItsWindowAndRecordsTheClick)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Vorpa\\LOGIN", 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    const wchar_t code[] = L"VorpaCode42";
    RegSetValueExW(key, L"AccessCode", 0, REG_SZ, reinterpret_cast<const BYTE*>(code), sizeof(code));
    RegCloseKey(key);
    const std::wstring tool = AnsiToWideString(GetExeDir()) + L"\\vorpa\\vorpaclient.exe";
    DeleteFileW((tool + L".events").c_str());
    ASSERT_EQ(1, RunAsAdministratorW(tool.c_str(), L""));
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i, Sleep(50))
        window = FindWindowW(nullptr, L"Vorpa 远程协助 ");
    ASSERT_NE(nullptr, window);
    HWND button = nullptr;
    for (HWND child = GetWindow(window, GW_CHILD); child && !button; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t title[101] = {};
        GetWindowTextW(child, title, 100);
        if (wcscmp(title, L"协助") == 0)
            button = child;
    }
    ASSERT_NE(nullptr, button);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_COMMAND, 1006, reinterpret_cast<LPARAM>(button), SMTO_BLOCK, 5000, &result);
    for (int i = 0; i < 100 && IsWindow(window); ++i)
        Sleep(50);
    EXPECT_EQ("access-code VorpaCode42\ncommand 1006 button\n", ReadWhole(tool + L".events"));
}
