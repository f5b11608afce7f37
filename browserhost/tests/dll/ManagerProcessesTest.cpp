// The manager's start in each kind of process, through KQCEF2.dll's exports: a renderer started
// through CCEF3Manager::CEFInit runs the host's WebKit hook, where the host's extensions register,
// and ends; the browser process keeps the host's process handler.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include "HostSessionSupport.h"
#include "ProbeProcessSupport.h"
#include "cef_testing.h"

namespace {

// Registers extensions from the renderer's WebKit hook, the way the console does.
class HostProcessHandler : public CProcessHandler {
public:
    void OnWebKitInitialized() override
    {
        CCEF3Manager::RegisterJsNativeFunc("FirstSync", "var firstSync = 1;");
        CCEF3Manager::RegisterJsNativeFunc("SecondSync", "var secondSync = 2;");
        CCEF3Manager::RegisterAsyJsNativeFunc("HostAsync", "var hostAsync = 3;");
    }
    void OnContextInitialized() override { contextInitialized = true; }

    std::atomic<bool> contextInitialized{false};
};

// Runs this program again as a renderer sub-process whose only test is the probe below, and
// returns what the probe printed.
std::string RunRendererProbe()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string output = RunProbeProcess(
        self, L"\"" + std::wstring(self) + L"\" --gtest_filter=RendererProbe.* --type=renderer", L"KQCEF2_RENDERER_PROBE");
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());  // text-mode line ends
    return output;
}

TEST(RendererProbe, PrintsWhatTheRendererDid)
{
    if (!getenv("KQCEF2_RENDERER_PROBE"))
        GTEST_SKIP() << "runs only as the renderer sub-process";
    static HostProcessHandler handler;
    CCEF3Manager::SetProcessHandler(&handler);
    int exitCode = CCEF3Manager::CEFInit(GetModuleHandleW(nullptr));
    printf("EXIT:%d\n", exitCode);
    for (const std::string& event : CefTestEvents()) {
        if (event.compare(0, 11, "extension: ") == 0)
            printf("%s\n", event.c_str());
    }
    printf("BROWSER PROCESS STARTED:%d\n", CefTestInitializeSettings().multi_threaded_message_loop);
    fflush(stdout);
    CCEF3Manager::CEFShutDown();
}

TEST(ManagerProcesses, RendererRunsTheHostsHookKeepsTheLastExtensionOfEachKindAndEnds)
{
    std::string output = RunRendererProbe();
    EXPECT_NE(std::string::npos, output.find("EXIT:0\n")) << output;
    EXPECT_NE(std::string::npos, output.find("extension: ZAVorEvu\nextension: SecondSync\nextension: HostAsync\n"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("FirstSync")) << "a later registration replaces the earlier one";
    EXPECT_NE(std::string::npos, output.find("BROWSER PROCESS STARTED:0")) << "a renderer does not start the engine";
}

TEST(ManagerProcesses, NullProcessHandlerKeepsTheOneGivenBefore)
{
    HostProcessHandler handler;
    CCEF3Manager::SetProcessHandler(&handler);
    CCEF3Manager::SetProcessHandler(nullptr);
    HostSession session;
    EXPECT_TRUE(PumpUntil([&] { return handler.contextInitialized.load(); }));
}

TEST(ManagerProcesses, RegistrationsWithoutAnInstanceAreDropped)
{
    CCEF3Manager::CEFShutDown();
    CCEF3Manager::RegisterJsNativeFunc("Orphan", "var orphan = 1;");
    HostSession session;
    EXPECT_EQ(-1, session.initResult);
    std::string code;
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] { code = CefTestExtensionCode("Orphan").ToString(); }));
    EXPECT_EQ("", code);
}
}
