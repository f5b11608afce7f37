#pragma once
// Process start, initialisation and the application's process handlers.
#include <windows.h>
#include "cef_base.h"
#include "cef_command_line.h"
#include "cef_values.h"
#include "cef_v8.h"

class CefBrowser;
class CefFrame;

struct CefMainArgs {
    CefMainArgs() : instance(nullptr) {}
    explicit CefMainArgs(HINSTANCE hInstance) : instance(hInstance) {}
    HINSTANCE instance;
};

enum cef_log_severity_t {
    LOGSEVERITY_DEFAULT = 0,
    LOGSEVERITY_VERBOSE,
    LOGSEVERITY_INFO,
    LOGSEVERITY_WARNING,
    LOGSEVERITY_ERROR,
    LOGSEVERITY_DISABLE = 99,
};

struct CefSettings {
    int no_sandbox = 0;
    CefString browser_subprocess_path;
    int multi_threaded_message_loop = 0;
    int windowless_rendering_enabled = 0;
    int persist_session_cookies = 0;
    CefString cache_path;
    CefString user_data_path;
    CefString user_agent;
    CefString locale;
    CefString accept_language_list;
    CefString log_file;
    cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
    CefString resources_dir_path;
    CefString locales_dir_path;
    int ignore_certificate_errors = 0;
};

class CefBrowserProcessHandler : public CefBase {
public:
    virtual void OnContextInitialized() {}
    virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) {}
};

class CefRenderProcessHandler : public CefBase {
public:
    virtual void OnWebKitInitialized() {}
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) {}
    virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {}
    virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) {}
    virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context) {}
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message) { return false; }
};

class CefApp : public CefBase {
public:
    // Called in every process; processType is empty in the browser process.
    virtual void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) {}
    virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// With "--type=NAME" on the process command line runs that sub-process and returns its exit code
// (0 or more); in the browser process returns -1 at once.
CEF_EXPORT int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* windowsSandboxInfo);
// Starts the UI, IO and renderer threads (the UI thread always runs its own message loop).
CEF_EXPORT bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                              void* windowsSandboxInfo);
// Call on the thread that called CefInitialize; on one of the layer's own threads it is refused.
CEF_EXPORT void CefShutdown();
