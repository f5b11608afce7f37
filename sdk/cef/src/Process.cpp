#include <windows.h>
#include <atomic>
#include <mutex>
#include "Browser.h"
#include "CommandLine.h"
#include "CookieManager.h"
#include "LogSettings.h"
#include "PageFetch.h"
#include "Records.h"
#include "ScriptBudget.h"
#include "TaskThreads.h"
#include "V8Engine.h"
#include "cef_app.h"
#include "cef_testing.h"

namespace {

std::mutex g_settingsLock;
CefSettings g_lastSettings;
std::atomic<bool> g_failNextInitialize{false};

class EmptyApp : public CefApp {
    IMPLEMENT_REFCOUNTING(EmptyApp);
};

void PostTo(CefThreadId thread, std::function<void()> closure)
{
    CefPostTask(thread, CefCreateClosureTask(std::move(closure)));
}

// The renderer's start: its own command line, then WebKit initialisation (where extensions register).
void StartRenderer(CefRefPtr<CefApp> app)
{
    CefRefPtr<CefCommandLine> commandLine = ProcessCommandLine();
    commandLine->AppendSwitchWithValue("type", "renderer");
    app->OnBeforeCommandLineProcessing("renderer", commandLine);
    SetRendererCommandLine(commandLine);
    if (CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler())
        handler->OnWebKitInitialized();
}
}

int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp> application, void*)
{
    CefRefPtr<CefCommandLine> commandLine = ProcessCommandLine();
    std::string type = commandLine->GetSwitchValue("type").ToString();
    if (type.empty())
        return -1;
    if (!application)
        return 0;
    application->OnBeforeCommandLineProcessing(type, commandLine);
    SetGlobalCommandLine(commandLine);
    if (type == "renderer") {
        SetRendererSubProcessThread(GetCurrentThreadId());
        if (CefRefPtr<CefRenderProcessHandler> handler = application->GetRenderProcessHandler())
            handler->OnWebKitInitialized();
        ClearExtensions();
        SetRendererSubProcessThread(0);
    }
    return 0;
}

bool CefInitialize(const CefMainArgs&, const CefSettings& settings, CefRefPtr<CefApp> application, void*)
{
    {
        std::lock_guard<std::mutex> guard(g_settingsLock);
        g_lastSettings = settings;
    }
    if (RunningApp()) {
        RecordViolation("CefInitialize called twice");
        return false;
    }
    if (g_failNextInitialize.exchange(false))
        return false;
    if (!settings.multi_threaded_message_loop)
        RecordViolation("CefInitialize without multi_threaded_message_loop: the UI thread runs its own loop anyway");
    if (!application)
        application = new EmptyApp();
    SetLogSettings(settings);
    CefRefPtr<CefCommandLine> commandLine = ProcessCommandLine();
    application->OnBeforeCommandLineProcessing("", commandLine);
    SetGlobalCommandLine(commandLine);
    InitializeFetching();
    StopScripts(false);
    StartGlobalCookieManager(settings.cache_path.ToWString(), settings.persist_session_cookies != 0);
    SetRunningApp(application);
    StartTaskThreads();
    PostTo(TID_RENDERER, [application] { StartRenderer(application); });
    PostTo(TID_UI, [application] {
        if (CefRefPtr<CefBrowserProcessHandler> handler = application->GetBrowserProcessHandler())
            handler->OnContextInitialized();
    });
    return true;
}

void CefShutdown()
{
    if (!RunningApp())
        return;
    // Stopping the layer from one of its own threads would free that thread's object under it.
    if (OnLayerThread()) {
        RecordViolation("CefShutdown called on one of the layer's own threads");
        return;
    }
    if (size_t open = OpenBrowserCount())
        RecordViolation("CefShutdown with " + std::to_string(open) + " open browser(s)");
    // What the threads still run or have queued ends soon: scripts at the engine's next check,
    // fetches at their next progress call.
    StopScripts(true);
    StopFetching();
    PostTo(TID_RENDERER, [] {
        ReleaseAllPageContexts();
        ClearExtensions();
    });
    StopTaskThreads();
    StopGlobalCookieManager();
    SetRunningApp(nullptr);
}

void CefTestFailNextInitialize()
{
    g_failNextInitialize = true;
}

CefSettings CefTestInitializeSettings()
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return g_lastSettings;
}
