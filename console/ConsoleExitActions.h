#pragma once
// The exit clean-up's effects on the real system.
#include "ExitCleanup.h"

class DlgMain;

class CConsoleExitActions : public IExitCleanupActions {
public:
    explicit CConsoleExitActions(DlgMain& mainWindow) : m_mainWindow(mainWindow) {}
    void EndPageCommands() override;
    void KillTightVncViewers() override;
    void ShutDownBrowserHost() override;
    void UninitializeCom() override;
    void DeleteDirectoryTree(const std::string& directory) override;
    void KillProcessInExeDir(const wchar_t* exeName) override;
    void RemoveService(const wchar_t* serviceName) override;

private:
    DlgMain& m_mainWindow;
};
