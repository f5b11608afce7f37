// The application object: command-line switches by registry state and system version, WebKit
// initialisation order, and the start-up log lines.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "BridgeSupport.h"
#include "cef_testing.h"

namespace {

const wchar_t kVelmoKey[] = L"SOFTWARE\\Tamsk Works\\velmo";
const std::vector<std::string> kBaseSwitches = {"no-proxy-server", "expose-gc", "disable-extensions",
                                                "ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                                "ppapi-flash-version=20.0.0.306"};
const std::vector<std::string> kGpuOffSwitches = {"no-proxy-server", "disable-gpu", "disable-gpu-compositing",
                                                  "expose-gc", "disable-extensions",
                                                  "ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                                  "ppapi-flash-version=20.0.0.306"};

enum class VelmoState { NoKey, NoValue, DwordOne, DwordZero, TextOne, OnlyIn64BitView };

void DeleteVelmoKeys()
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVelmoKey, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVelmoKey, KEY_WOW64_64KEY, 0);
}

void SetVelmoState(VelmoState state)
{
    DeleteVelmoKeys();
    if (state == VelmoState::NoKey)
        return;
    REGSAM view = state == VelmoState::OnlyIn64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVelmoKey, 0, nullptr, 0, KEY_WRITE | view, nullptr,
                                             &key, nullptr));
    DWORD value = state == VelmoState::DwordZero ? 0 : 1;
    if (state == VelmoState::TextOne)
        RegSetValueExW(key, L"DisableGPU", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
    else if (state != VelmoState::NoValue)
        RegSetValueExW(key, L"DisableGPU", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

std::vector<std::string> SwitchesAdded()
{
    CefRefPtr<CCEF3APP> app = new CCEF3APP();
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    app->OnBeforeCommandLineProcessing("", commandLine);
    return CefTestSwitches(commandLine);
}

struct SwitchCase {
    VelmoState state;
    const std::vector<std::string>* windows7;
    const std::vector<std::string>* windowsXp;
};

const SwitchCase kSwitchCases[] = {
    {VelmoState::NoKey, &kBaseSwitches, &kBaseSwitches},
    {VelmoState::NoValue, &kBaseSwitches, &kGpuOffSwitches},
    {VelmoState::DwordOne, &kGpuOffSwitches, &kGpuOffSwitches},
    {VelmoState::DwordZero, &kBaseSwitches, &kGpuOffSwitches},
    {VelmoState::TextOne, &kBaseSwitches, &kGpuOffSwitches},
    {VelmoState::OnlyIn64BitView, &kBaseSwitches, &kBaseSwitches},
};

// In a copy of this program that Wine presents Windows XP to, run as a GPU sub-process through the
// layer's process start, and read back the switches it printed.
std::vector<std::string> SwitchesInWindowsXpSubProcess()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring copy(self);
    copy = copy.substr(0, copy.find_last_of(L'\\') + 1) + L"kqcef2_xp_switch_probe.exe";
    EXPECT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\kqcef2_xp_switch_probe.exe", 0, nullptr, 0,
                    KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"winxp64"), 16);
    RegCloseKey(key);

    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = L"\"" + copy + L"\" --gtest_filter=SwitchProbe.* --type=gpu-process";
    SetEnvironmentVariableW(L"KQCEF2_SWITCH_PROBE", L"1");
    BOOL started = CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableW(L"KQCEF2_SWITCH_PROBE", nullptr);
    CloseHandle(writeEnd);
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (started && ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read)
        output.append(buffer, read);
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    EXPECT_TRUE(started);
    std::vector<std::string> switches;
    size_t start = output.find("SWITCHES:");
    if (start == std::string::npos) {
        ADD_FAILURE() << output;
        return switches;
    }
    std::string list = output.substr(start + 9, output.find_first_of("\r\n", start) - start - 9);
    for (size_t at = 0; at < list.size();) {
        size_t comma = list.find('|', at);
        if (comma == std::string::npos)
            comma = list.size();
        switches.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    DeleteFileW(copy.c_str());
    return switches;
}

TEST(SwitchProbe, PrintsTheSubProcessSwitches)
{
    if (!getenv("KQCEF2_SWITCH_PROBE"))
        GTEST_SKIP() << "runs only as the probe sub-process";
    CefRefPtr<CCEF3APP> app = new CCEF3APP();
    EXPECT_EQ(0, CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), app.get(), nullptr));
    std::string line = "SWITCHES:";
    std::vector<std::string> switches = CefTestSwitches(CefCommandLine::GetGlobalCommandLine());
    for (size_t i = 0; i < switches.size(); ++i) {
        if (switches[i].compare(0, 7, "gtest_f") != 0 && switches[i] != "type=gpu-process")
            line += (line.back() == ':' ? "" : "|") + switches[i];
    }
    printf("%s\n", line.c_str());
    fflush(stdout);
}

TEST(ApplicationObject, SwitchesFollowTheRegistryOnThisSystem)
{
    for (const SwitchCase& c : kSwitchCases) {
        SetVelmoState(c.state);
        EXPECT_EQ(*c.windows7, SwitchesAdded()) << (int)c.state;
    }
    DeleteVelmoKeys();
}

TEST(ApplicationObject, SwitchesFollowTheRegistryOnWindowsXp)
{
    for (const SwitchCase& c : kSwitchCases) {
        SetVelmoState(c.state);
        EXPECT_EQ(*c.windowsXp, SwitchesInWindowsXpSubProcess()) << (int)c.state;
    }
    DeleteVelmoKeys();
}

TEST(ApplicationObject, EveryProcessOfTheSessionGetsTheSwitches)
{
    DeleteVelmoKeys();
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    std::vector<std::string> browser = CefTestSwitches(CefCommandLine::GetGlobalCommandLine());
    std::vector<std::string> renderer = CefTestSwitches(CefTestRendererCommandLine());
    EXPECT_EQ(kBaseSwitches, std::vector<std::string>(browser.end() - kBaseSwitches.size(), browser.end()));
    ASSERT_EQ(kBaseSwitches.size() + 1, renderer.size());
    EXPECT_EQ("type=renderer", renderer[0]);
}

const char kContextLog[] = "log: INFO CEF3APP.cpp: BrowserProcess Create Success ,CEF contexthas been initialized.";

// The renderer's start-up lines in order; the browser process's one line, from its own thread, last.
std::vector<std::string> StartUpEvents()
{
    std::vector<std::string> events;
    int contextLogs = 0;
    for (const std::string& event : CefTestEvents()) {
        if (event == kContextLog)
            ++contextLogs;
        else if (event.compare(0, 5, "log: ") == 0 || event.compare(0, 11, "extension: ") == 0)
            events.push_back(event);
    }
    events.insert(events.end(), contextLogs, kContextLog);
    return events;
}

TEST(ApplicationObject, WebKitInitialisationRegistersTheBridgeThenTheHostExtensions)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    std::vector<std::string> expected = {
        "log: INFO CEF3APP.cpp: RenderProcess Create Success ,CEF Webkit initialized.",
        "extension: ZAVorEvu",
        "extension: RUZidivuVed",
        "extension: DADariduDiro",
        "log: INFO CEF3APP.cpp: BrowserProcess Create Success ,CEF contexthas been initialized.",
    };
    EXPECT_EQ(expected, StartUpEvents());
    EXPECT_EQ(1, session.processHandler.contextInitialized);
    CefString bridgeScript;
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] { bridgeScript = CefTestExtensionCode("ZAVorEvu"); }));
    EXPECT_EQ(363u, bridgeScript.length());
    EXPECT_EQ(0u, bridgeScript.ToString().find("var _dummyCallback = function () {};var ZAVorEvu;"));
    EXPECT_EQ("\"object:object:object\"", session.Eval("typeof ZAVorEvu + ':' + typeof RUZidivuVed + ':' + "
                                                       "typeof DADariduDiro"));
}

// Registers only what the test gives it.
class PartialExtensions : public CProcessHandler {
public:
    PartialExtensions(CCEF3APP* app, const char* syncName, const char* asyncName) : m_app(app), m_sync(syncName),
                                                                                     m_async(asyncName) {}
    void OnWebKitInitialized() override
    {
        m_app->SetJsNativeFunc(m_sync, "var RUZidivuVed = {};");
        m_app->SetAsyJsNativeFunc(m_async, "");
    }
    void OnContextInitialized() override {}

private:
    CCEF3APP* m_app;
    const char* m_sync;
    const char* m_async;
};

TEST(ApplicationObject, ExtensionsWithoutNameOrCodeAreNotRegistered)
{
    struct Case {
        const char* syncName;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {"RUZidivuVed", {"extension: ZAVorEvu", "extension: RUZidivuVed"}},
        {"", {"extension: ZAVorEvu"}},
    };
    for (const Case& c : cases) {
        BridgeSession session(true, false);
        PartialExtensions handler(session.app.get(), c.syncName, "DADariduDiro");
        session.app->GetHandlerSet()->processHandler = &handler;
        ASSERT_TRUE(session.OpenPage(PageWithScript("")));
        std::vector<std::string> extensions;
        for (const std::string& event : StartUpEvents()) {
            if (event.compare(0, 11, "extension: ") == 0)
                extensions.push_back(event);
        }
        EXPECT_EQ(c.extensions, extensions) << c.syncName;
    }
}

TEST(ApplicationObject, WithoutHostHandlersOnlyTheBridgeRuns)
{
    BridgeSession session(false, false);
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    std::vector<std::string> expected = {
        "log: INFO CEF3APP.cpp: RenderProcess Create Success ,CEF Webkit initialized.",
        "extension: ZAVorEvu",
        "log: INFO CEF3APP.cpp: BrowserProcess Create Success ,CEF contexthas been initialized.",
    };
    EXPECT_EQ(expected, StartUpEvents());
    EXPECT_EQ("undefined", session.Eval("ZAVorEvu.PostCPPTask('a','b')"));
}
}
