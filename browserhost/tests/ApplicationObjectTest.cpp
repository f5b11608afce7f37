// The application object: command-line switches by registry state and system version, WebKit
// initialisation order, and the start-up log lines.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "BridgeSupport.h"
#include "ProbeProcessSupport.h"
#include "cef_testing.h"

namespace {

// Tests delete and rewrite this key under HKEY_LOCAL_MACHINE, so they need write access there, and
// whatever the machine held under it is gone afterwards.
const wchar_t kVelmoKey[] = L"SOFTWARE\\Tamsk Works\\velmo";
// Order counts here: the lists are compared as whole vectors, so the same switches added in
// another sequence fail.
const std::vector<std::string> kBaseSwitches = {"no-proxy-server", "expose-gc", "disable-extensions",
                                                "ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                                "ppapi-flash-version=20.0.0.306"};
// The two disable-gpu switches stand directly after no-proxy-server, not at the end, which is why
// this list is written out in full.
const std::vector<std::string> kGpuOffSwitches = {"no-proxy-server", "disable-gpu", "disable-gpu-compositing",
                                                  "expose-gc", "disable-extensions",
                                                  "ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                                  "ppapi-flash-version=20.0.0.306"};

enum class VelmoState { NoKey, NoValue, DwordOne, DwordZero, TextOne, OnlyIn64BitView };

// Clears both registry views, since SetVelmoState writes to either. Results are ignored because a
// missing key is the normal case.
void DeleteVelmoKeys()
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVelmoKey, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVelmoKey, KEY_WOW64_64KEY, 0);
}

// Starts from an empty registry, so no state inherits a value from the one before. The ASSERT
// inside leaves only this function; the calling test carries on.
void SetVelmoState(VelmoState state)
{
    DeleteVelmoKeys();
    if (state == VelmoState::NoKey)
        return;
    // A 64-bit Windows keeps separate 32-bit and 64-bit views of this path. Only OnlyIn64BitView
    // writes to the second, leaving the first without the key.
    REGSAM view = state == VelmoState::OnlyIn64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVelmoKey, 0, nullptr, 0, KEY_WRITE | view, nullptr,
                                             &key, nullptr));
    // OnlyIn64BitView also stores 1, the value that turns the GPU off in the other view, so its
    // base switches show that the 64-bit view is not consulted.
    DWORD value = state == VelmoState::DwordZero ? 0 : 1;
    // The text is stored with its terminator: two wide characters of two bytes make the 4 bytes
    // passed. NoValue passes both branches and leaves an empty key.
    if (state == VelmoState::TextOne)
        RegSetValueExW(key, L"DisableGPU", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
    else if (state != VelmoState::NoValue)
        RegSetValueExW(key, L"DisableGPU", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// Calls the handler directly on a fresh command line, without starting the layer. The result
// therefore holds just what the application object adds under this process's system version.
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

// On Windows 7 only a DWORD of 1 in the 32-bit view turns the GPU off; a text "1" does not. On
// Windows XP the key's presence there is enough: DwordZero gives the base switches in the first
// column and the GPU-off ones in the second.
const SwitchCase kSwitchCases[] = {
    {VelmoState::NoKey, &kBaseSwitches, &kBaseSwitches},
    {VelmoState::NoValue, &kBaseSwitches, &kGpuOffSwitches},
    {VelmoState::DwordOne, &kGpuOffSwitches, &kGpuOffSwitches},
    {VelmoState::DwordZero, &kBaseSwitches, &kGpuOffSwitches},
    {VelmoState::TextOne, &kBaseSwitches, &kGpuOffSwitches},
    {VelmoState::OnlyIn64BitView, &kBaseSwitches, &kBaseSwitches},
};

// Names both the copied program and its Wine settings key. Because it differs from the running
// program's name, the version set for the probe does not touch the tests themselves.
const wchar_t kProbeName[] = L"kqcef2_sub_process_probe.exe";

// Runs a copy of this program as a sub-process of the given type through the layer's process start
// (on Windows XP as Wine presents it when asked) and returns what the probe printed.
std::string RunSubProcessProbe(const std::wstring& type, bool windowsXp)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring copy(self);
    // Keeps the directory with its last backslash and swaps the file name, so the copy lies beside
    // the original and finds libraries placed there.
    copy = copy.substr(0, copy.find_last_of(L'\\') + 1) + kProbeName;
    // FALSE lets the copy replace one left by an earlier run. EXPECT is used because ASSERT cannot
    // leave a function that returns a value.
    EXPECT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Wine\\AppDefaults\\") + kProbeName).c_str(), 0,
                    nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    // A version is written in both cases because the key outlives this call; without "win7" a
    // later probe would still see the Windows XP setting.
    const wchar_t* version = windowsXp ? L"winxp64" : L"win7";
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   (DWORD)(wcslen(version) * sizeof(wchar_t)));
    RegCloseKey(key);

    // The filter limits the copy to the probe test, --type makes CEF treat it as a sub-process,
    // and the last argument is the variable without which the probe test skips itself.
    std::string output = RunProbeProcess(copy, L"\"" + copy + L"\" --gtest_filter=SubProcessProbe.* --type=" + type,
                                         L"KQCEF2_SUB_PROCESS_PROBE");
    DeleteFileW(copy.c_str());
    return output;
}

// The '|'-separated list the probe printed after the label.
std::vector<std::string> ProbeList(const std::string& output, const std::string& label)
{
    std::vector<std::string> items;
    size_t start = output.find(label);
    if (start == std::string::npos) {
        // Records the failure with the full output, then returns an empty list so the caller can
        // go on to its own comparison.
        ADD_FAILURE() << label << " missing from: " << output;
        return items;
    }
    start += label.size();
    // Stops at either line-end character, as Windows text output may end lines with both. If there
    // is none, the count is still huge and substr takes the rest.
    std::string list = output.substr(start, output.find_first_of("\r\n", start) - start);
    // For "a|b" the first bar is at 1, giving "a" and moving to 2; no further bar is found, so the
    // end, 3, closes "b" and the loop stops at 4. An empty list yields no items.
    for (size_t at = 0; at < list.size();) {
        size_t bar = list.find('|', at);
        if (bar == std::string::npos)
            bar = list.size();
        items.push_back(list.substr(at, bar - at));
        at = bar + 1;
    }
    return items;
}

std::string JoinProbeList(const std::vector<std::string>& items)
{
    std::string line;
    for (const std::string& item : items)
        line += (line.empty() ? "" : "|") + item;
    return line;
}

// Does its work only inside the copy started by RunSubProcessProbe; in an ordinary run of the
// tests it is skipped.
TEST(SubProcessProbe, PrintsWhatTheSubProcessDid)
{
    if (!getenv("KQCEF2_SUB_PROCESS_PROBE"))
        GTEST_SKIP() << "runs only as the probe sub-process";
    CefRefPtr<CCEF3APP> app = new CCEF3APP();
    ExtensionsProcessHandler processHandler(app.get());
    // The handler must be in place before CefExecuteProcess, which runs the whole sub-process and
    // returns only when that has ended.
    app->GetHandlerSet()->processHandler = &processHandler;
    int exitCode = CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), app.get(), nullptr);
    std::vector<std::string> switches;
    // Drops the filter and type switches that RunSubProcessProbe put on the command line, leaving
    // those the application object added.
    for (const std::string& entry : CefTestSwitches(CefCommandLine::GetGlobalCommandLine())) {
        if (entry.compare(0, 7, "gtest_f") != 0 && entry.compare(0, 5, "type=") != 0)
            switches.push_back(entry);
    }
    std::vector<std::string> startUp;
    for (const std::string& event : CefTestEvents()) {
        if (event.compare(0, 5, "log: ") == 0 || event.compare(0, 11, "extension: ") == 0)
            startUp.push_back(event);
    }
    // Each list gets its own line because ProbeList reads from a label to the end of the line. The
    // labels must match those the tests search for.
    printf("EXIT:%d\nSWITCHES:%s\nSTARTUP:%s\n", exitCode, JoinProbeList(switches).c_str(),
           JoinProbeList(startUp).c_str());
    fflush(stdout);
}

// The registry state set by the calling test is machine-wide and reaches the sub-process, while
// the Windows version can only be changed for a separate program.
std::vector<std::string> SwitchesInWindowsXpSubProcess()
{
    return ProbeList(RunSubProcessProbe(L"gpu-process", true), "SWITCHES:");
}

TEST(ApplicationObject, RendererSubProcessRegistersTheExtensionsAndEnds)
{
    DeleteVelmoKeys();
    std::string output = RunSubProcessProbe(L"renderer", false);
    EXPECT_EQ(std::vector<std::string>{"0"}, ProbeList(output, "EXIT:"));
    EXPECT_EQ(kBaseSwitches, ProbeList(output, "SWITCHES:"));
    // The bridge's own extension comes before the two that ExtensionsProcessHandler supplies, and
    // the log line comes before all three.
    std::vector<std::string> expected = {
        "log: INFO CEF3APP.cpp: RenderProcess Create Success ,CEF Webkit initialized.",
        "extension: ZAVorEvu",
        "extension: RUZidivuVed",
        "extension: DADariduDiro",
    };
    EXPECT_EQ(expected, ProbeList(output, "STARTUP:"));
}

TEST(ApplicationObject, SwitchesFollowTheRegistryOnThisSystem)
{
    for (const SwitchCase& c : kSwitchCases) {
        SetVelmoState(c.state);
        // Expects the Windows 7 column, so the system running the tests must count as such. A
        // failure prints the state's position in the enum, for example 3 for DwordZero.
        EXPECT_EQ(*c.windows7, SwitchesAdded()) << (int)c.state;
    }
    // Reached even after mismatches, since EXPECT does not end the test; later tests then start
    // without the key.
    DeleteVelmoKeys();
}

TEST(ApplicationObject, SwitchesFollowTheRegistryOnWindowsXp)
{
    for (const SwitchCase& c : kSwitchCases) {
        SetVelmoState(c.state);
        // Starts a new probe for each state, because the command line is processed once, at the
        // start of a process.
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
    // Only the tail is compared: the browser process shares the test program's command line, whose
    // own switches come first.
    EXPECT_EQ(kBaseSwitches, std::vector<std::string>(browser.end() - kBaseSwitches.size(), browser.end()));
    // Five base switches and the type make 6. ASSERT guards the read of the first element that
    // follows.
    ASSERT_EQ(kBaseSwitches.size() + 1, renderer.size());
    EXPECT_EQ("type=renderer", renderer[0]);
}

// Compared as a whole event, so the spelling must stay exactly as the log writes it, "contexthas"
// included.
const char kContextLog[] = "log: INFO CEF3APP.cpp: BrowserProcess Create Success ,CEF contexthas been initialized.";

// The renderer's start-up lines in order; the browser process's one line, from its own thread, last.
std::vector<std::string> StartUpEvents()
{
    std::vector<std::string> events;
    // The browser process logs from another thread, so its line can fall anywhere among the
    // renderer's. Counting it and adding it last gives a fixed order, while a missing or repeated
    // line still shows.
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
    // The extension's code is read on the renderer thread, where the extensions are registered.
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] { bridgeScript = CefTestExtensionCode("ZAVorEvu"); }));
    const std::string expectedScript =
        "var _dummyCallback = function () {};var ZAVorEvu;if(!ZAVorEvu)ZAVorEvu = {};(function(){\tZAVorEvu."
        "SendCPPTask = function(szReq,szJson)\t{\t\tnative function SendCPPTask();\t\treturn SendCPPTask(szReq,"
        "szJson);\t};\tZAVorEvu.PostCPPTask = function(szReq,szJson,callback)\t{\t\tnative function PostCPPTask();"
        "\t\treturn PostCPPTask(callback||_dummyCallback,szReq,szJson);\t};})();";
    // Checks the literal itself, so a slip while editing the pieces above shows up separately from
    // a changed script.
    EXPECT_EQ(363u, expectedScript.size());
    EXPECT_EQ(expectedScript, bridgeScript.ToString());
    // Eval gives strings with their quotes, hence the escaped ones here; an undefined result comes
    // back bare.
    EXPECT_EQ("\"object:object:object\"", session.Eval("typeof ZAVorEvu + ':' + typeof RUZidivuVed + ':' + "
                                                       "typeof DADariduDiro"));
}

// Registers only what the test gives it.
class PartialExtensions : public CProcessHandler {
public:
    // Keeps the pointers without copying the text, so the names must outlive the handler; the test
    // passes literals.
    PartialExtensions(CCEF3APP* app, const char* syncName, const char* asyncName) : m_app(app), m_sync(syncName),
                                                                                     m_async(asyncName) {}
    void OnWebKitInitialized() override
    {
        // The synchronous extension always has code but may lack a name; the asynchronous one has
        // whatever name is given but never code.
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
    // In the first case only the asynchronous extension is dropped, for want of code. In the
    // second the synchronous one goes too, for want of a name, and the bridge's own remains.
    const Case cases[] = {
        {"RUZidivuVed", {"extension: ZAVorEvu", "extension: RUZidivuVed"}},
        {"", {"extension: ZAVorEvu"}},
    };
    for (const Case& c : cases) {
        BridgeSession session(true, false);
        PartialExtensions handler(session.app.get(), c.syncName, "DADariduDiro");
        // The session was made without extensions, so this slot is free. It must be filled before
        // OpenPage, as the extensions are registered when the renderer starts.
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
    // Without a host handler the call still completes in the page; the script passes its dummy
    // callback because none is given.
    EXPECT_EQ("undefined", session.Eval("ZAVorEvu.PostCPPTask('a','b')"));
}
}
