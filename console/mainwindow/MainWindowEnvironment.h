#pragma once
// What the main window takes from the system: the clock and the workers' waits, its detached
// worker threads and the gate receiver, the system browser and the start of a new console. Tests hand in their own to
// set the time, to pass the waits at once and to see which workers would start.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CEF3BrowserDelegate.h"

class CTXLRequestGataServer;

// The main window's one page browser; any thread.
class IPageBrowser {
public:
    virtual ~IPageBrowser() = default;
    // Hands the load to the browser's own thread.
    virtual void NavigateTo(const std::string& address) = 0;
    virtual void Show() = 0;
    // Runs a script in the page's focused frame, as it is; nothing before the page exists.
    virtual void RunScript(const std::wstring& script) = 0;
};

class IMainWindowEnvironment {
public:
    // Seconds since 1970 (_time64).
    virtual int64_t Now() = 0;
    // Milliseconds since the system started.
    virtual uint64_t TickMs() = 0;
    // Starts body on a detached thread that is never joined (the process ends with it running).
    // False when no thread could be made: body is then dropped without running.
    virtual bool StartDetached(const char* name, std::function<void()> body) = 0;
    // Starts the gate client's receiver thread: registration, then the receive loop on the gate's
    // fixed local ports.
    virtual void StartGateReceiver(CTXLRequestGataServer& gate) = 0;
    // Hands an address to the system's browser.
    virtual void OpenInBrowser(const std::wstring& address) = 0;
    // The workers' waits (hours for the daily restart, minutes for the keep-alive).
    virtual void SleepMs(uint32_t ms) = 0;
    // Starts the console's own executable with one argument, as administrator.
    virtual void StartOwnExecutable(const char* argument) = 0;
    // The windowed page browser in parent over area, loading address; events gets its browser
    // events (on the browser's thread, maybe before this returns). Null when no browser could be made.
    virtual std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND parent, const RECT& area, const std::string& address,
                                                            CCEF3BrowserDelegateBase& events) = 0;
    // Calls the page's global function with args in the browser of that id (the browser host's
    // SendJsCommand); false when there is no such browser. The caller keeps and clears args.
    virtual bool SendJsCommand(const std::string& function, std::vector<VARIANT>& args, int browserId) = 0;

protected:
    ~IMainWindowEnvironment() = default;
};

// The real clock, threads and browser.
IMainWindowEnvironment& SystemMainWindowEnvironment();
