#include "ConsoleExitActions.h"

#include <windows.h>

#include "CEF/CEF3Manager.h"
#include "DlgMain.h"
#include "Files.h"
#include "Processes.h"

void CConsoleExitActions::EndPageCommands()
{
    m_mainWindow.EndPageCalls();
}

void CConsoleExitActions::KillTightVncViewers()
{
    ::KillTightVncViewers();
}

void CConsoleExitActions::ShutDownBrowserHost()
{
    CCEF3Manager::CEFShutDown();
}

void CConsoleExitActions::UninitializeCom()
{
    CoUninitialize();
}

void CConsoleExitActions::DeleteDirectoryTree(const std::string& directory)
{
    ::DeleteDirectoryTree(directory);
}

void CConsoleExitActions::KillProcessInExeDir(const wchar_t* exeName)
{
    ::KillProcessInExeDir(exeName);
}

void CConsoleExitActions::RemoveService(const wchar_t* serviceName)
{
    ::RemoveService(serviceName);
}
