#pragma once
// What the main window takes from the system: the clock, its detached worker threads and the
// system browser. Tests hand in their own to set the time and to see which workers would start.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class IMainWindowEnvironment {
public:
    // Seconds since 1970 (_time64).
    virtual int64_t Now() = 0;
    // Milliseconds since the system started.
    virtual uint64_t TickMs() = 0;
    // Starts body on a detached thread that is never joined (the process ends with it running).
    virtual void StartDetached(const char* name, std::function<void()> body) = 0;
    // Hands an address to the system's browser.
    virtual void OpenInBrowser(const std::wstring& address) = 0;
    // Runs a script in the focused frame of the dashboard page; any thread. Until the dashboard's
    // browser is part of the window there is no page to run it in.
    virtual void RunPageScript(const std::string&) {}

protected:
    ~IMainWindowEnvironment() = default;
};

// The real clock, threads and browser.
IMainWindowEnvironment& SystemMainWindowEnvironment();
