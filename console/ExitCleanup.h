#pragma once
// What the console removes and replaces when it ends after a session.
#include <string>

// The outside effects of the clean-up: the page commands, processes, services, the browser host,
// COM and directory trees.
class IExitCleanupActions {
public:
    virtual ~IExitCleanupActions() = default;
    // Lets no page command begin and waits a bounded time for the one under way, which may still
    // start a remote tool.
    virtual void EndPageCommands() = 0;
    virtual void KillTightVncViewers() = 0;
    virtual void ShutDownBrowserHost() = 0;
    virtual void UninitializeCom() = 0;
    virtual void DeleteDirectoryTree(const std::string& directory) = 0;
    virtual void KillProcessInExeDir(const wchar_t* exeName) = 0;
    virtual void RemoveService(const wchar_t* serviceName) = 0;
};

// modulePath is the executable's full path and becomes its directory. exeDir is GetExeDir().
// Nothing is deleted relative to an empty directory. Every step ignores its own failure.
void CleanupOnExit(wchar_t* modulePath, const std::string& exeDir, IExitCleanupActions& actions);
