// The main window's page browser over the browser host and its engine, against the stand-in web
// service's dashboard: the page loads and is shown, its synchronous call gets the console's exact
// answer, and its asynchronous calls reach the main window as WM_MAIN_JS_CALL, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CEF/CEF3Manager.h"
#include "DlgMain.h"
#include "HostPageExtensions.h"
#include "LumoCEFProcessHandler.h"
#include "LumoJSEvent.h"
#include "UITestApi.h"
#include "Registry.h"
#include "SettingsStore.h"
#include "WindowMessages.h"
#include "cef_testing.h"

using UiLib::Testing::PumpUntil;

namespace {

// The real browser; of the workers only the dashboard opener runs.
class DashboardOnlyEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return m_system.Now(); }
    uint64_t TickMs() override { return m_system.TickMs(); }
    bool StartDetached(const char* name, std::function<void()> body) override
    {
        return std::string(name) != "OpenDashboardThread" || m_system.StartDetached(name, std::move(body));
    }
    // The page test leaves the gate's fixed ports to the gate tests.
    void StartGateReceiver(CTXLRequestGataServer&) override {}
    void OpenInBrowser(const std::wstring&) override {}
    void SleepMs(uint32_t ms) override { m_system.SleepMs(ms); }
    void StartOwnExecutable(const char*) override {}
    std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND parent, const RECT& area, const std::string& address,
                                                    CCEF3BrowserDelegateBase& events) override
    {
        return m_system.CreatePageBrowser(parent, area, address, events);
    }
    bool SendJsCommand(const std::string& function, std::vector<VARIANT>& args, int browserId) override
    {
        return m_system.SendJsCommand(function, args, browserId);
    }

private:
    IMainWindowEnvironment& m_system = SystemMainWindowEnvironment();
};

// The page calls that reach the main window's procedure: browser id, szReq and szJson.
struct PageCall {
    WPARAM browserId;
    std::wstring request;
    std::wstring json;
};
std::vector<PageCall> g_pageCalls;
WNDPROC g_mainProcedure = nullptr;

std::wstring TextAt(const std::vector<VARIANT>& args, size_t index)
{
    return index < args.size() && args[index].vt == VT_BSTR ? args[index].bstrVal : L"<not text>";
}

LRESULT CALLBACK WatchMainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MAIN_JS_CALL && lParam) {
        const auto& args = *reinterpret_cast<const std::vector<VARIANT>*>(lParam);
        g_pageCalls.push_back({wParam, TextAt(args, 1), TextAt(args, 2)});
    }
    return CallWindowProcW(g_mainProcedure, window, message, wParam, lParam);
}

std::vector<std::string> PageConsole()
{
    std::vector<std::string> lines;
    for (const std::string& event : CefTestEvents()) {
        if (event.rfind("console: ", 0) == 0) {
            lines.push_back(event.substr(9));
        }
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The page's browser window, as the engine names its windows.
HWND BrowserWindow(HWND main)
{
    return FindWindowExW(main, nullptr, L"CefBrowserWindow", nullptr);
}

}  // namespace

TEST(PageBrowser, TheDashboardLoadsIsShownAndCallsTheConsole)
{
    static CLumoCEFProcessHandler processHandler(HostPageExtensions());
    static CLumoJSEvent jsEvent;
    CCEF3Manager::SetProcessHandler(&processHandler);
    CCEF3Manager::SetJSCallBackHandler(&jsEvent);
    ASSERT_LT(CCEF3Manager::CEFInit(GetModuleHandleW(nullptr)), 0) << "the browser process";

    const DWORD tutorialSeen = 0;
    WriteRegDword(kSettingsStoreKey, L"MgrFisrtRun", &tutorialSeen);
    static DashboardOnlyEnvironment environment;
    DlgMain& main = *new DlgMain(environment);  // as in the console, never destroyed
    main.Create(nullptr, kConsoleTitle, 0x10CF0000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, nullptr);
    jsEvent.SetMainWindow(main.GetHWND());
    g_mainProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(main.GetHWND(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchMainWindow)));

    ASSERT_TRUE(PumpUntil([] { return g_pageCalls.size() >= 2; }, 60000)) << testing::PrintToString(PageConsole());
    const std::vector<std::string> console = PageConsole();
    EXPECT_TRUE(Contains(console, "page Dashboard")) << testing::PrintToString(console);
    // {"message":"cef3test"} and a line feed, as the page received it.
    EXPECT_TRUE(Contains(console, "MatrixCommunicateSync answered %7B%22message%22%3A%22cef3test%22%7D%0A"))
        << testing::PrintToString(console);

    ASSERT_EQ(2u, g_pageCalls.size());
    EXPECT_NE(0u, g_pageCalls[0].browserId);
    EXPECT_EQ(L"PageLoaded", g_pageCalls[0].request);
    EXPECT_EQ(L"{\"page\":\"Dashboard\"}", g_pageCalls[0].json);
    EXPECT_EQ(g_pageCalls[0].browserId, g_pageCalls[1].browserId);
    EXPECT_EQ(L"FrameCommand", g_pageCalls[1].request);
    EXPECT_EQ(L"{\"opt\":\"RequestSysInfo\",\"taskId\":\"page-sysinfo\"}", g_pageCalls[1].json);

    const HWND browser = BrowserWindow(main.GetHWND());
    ASSERT_NE(nullptr, browser);
    EXPECT_TRUE(PumpUntil([browser] { return IsWindowVisible(browser) != FALSE; }, 10000));
    RECT client, page;
    GetClientRect(main.GetHWND(), &client);
    GetWindowRect(browser, &page);
    MapWindowPoints(nullptr, main.GetHWND(), reinterpret_cast<POINT*>(&page), 2);
    EXPECT_EQ(client.left + 310, page.left) << "the page stands right of the netbar list";
    EXPECT_EQ(std::vector<std::string>{}, CefTestViolations());
}
