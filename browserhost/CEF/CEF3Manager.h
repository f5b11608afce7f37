#pragma once
// The browser host library's static facade: the engine's start in every process, browser creation,
// the list of live browser clients, host-to-page commands, closing and shutdown.
#include <windows.h>
#include <oaidl.h>
#include <atomic>
#include <string>
#include <vector>
#include "../KQCEF2Export.h"
#include "CEF3APP.h"
#include "CEF3Handler.h"

class CProcessHandler;
class CJSCallbackHandler;
class CCEFJSCommandListener;

class KQCEF2_API CCEF3Manager {
public:
    CCEF3Manager();
    ~CCEF3Manager();
    CCEF3Manager(const CCEF3Manager& other);
    CCEF3Manager& operator=(const CCEF3Manager& other);

    // Makes a new instance; call at most once, before anything else.
    static void CEFPreapare();
    // A null pointer is ignored and the stored handler stays.
    static void SetProcessHandler(CProcessHandler* handler);
    // A null pointer clears the stored handler.
    static void SetJSCallBackHandler(CJSCallbackHandler* handler);
    // 0 or more: this process was a finished sub-process; -1: the browser process (also when the
    // engine failed to start, which is only logged).
    static int CEFInit(HINSTANCE instance);
    // Safe to call when no instance exists; call after the browsers have closed.
    static void CEFShutDown();
    // The url is in the ANSI code page. Returns the client at once (empty without an instance); the
    // browser follows on the engine's UI thread. A client whose request the engine refused is not
    // listed.
    static CefRefPtr<CCEF3Handler> CreateBrowser(HWND parent, RECT area, std::string url, bool windowless,
                                                 bool plugins, int fps);
    // Asks every listed browser to close, also one still being created; the quit window gets one
    // WM_CLOSE after the last closed. False when none was listed.
    static bool CloseAllBrowser(HWND quitWindow);
    static void RegisterJsNativeFunc(std::string name, std::string code);
    static void RegisterAsyJsNativeFunc(std::string name, std::string code);
    // Calls the page function in the browser with that id; false when no listed client has it.
    static bool SendJsCommand(std::string functionName, std::vector<VARIANT>& args, int browserId);
    static void RemoveJsCommandListener(CCEF3Handler* client);
    CefRefPtr<CCEF3APP> GetCEFApp();

    // The window that gets WM_CLOSE once the last listed browser has closed.
    static std::atomic<HWND> m_hQuitWnd;

    // A client's browser closed (engine UI thread): it leaves the list.
    static void BrowserClosed(CCEF3Handler* client);

protected:
    static CCEFJSCommandListener* m_pListener;

private:
    static CCEF3Manager* s_instance;
    CefRefPtr<CCEF3APP> m_app;
};
