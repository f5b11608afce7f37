#include "ExitCleanup.h"

#include <windows.h>
#include <shlwapi.h>

#include "Files.h"
#include "LauncherCopyCheck.h"

namespace {
// Replaces the launcher with the verified copy the launcher's download left behind; both stay
// when the copy is not the one the manifest lists or cannot be copied.
void ReplaceLauncher(const std::wstring& directory)
{
    const std::wstring update = directory + L"\\update\\TesselMgrLauncher.exe";
    if (GetFileAttributesW(update.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    if (!LauncherCopyIsVerified(directory + L"\\update", update))
        return;
    if (ReplaceWithCopy(update, directory + L"\\TesselMgrLauncher.exe"))
        DeleteFileW(update.c_str());
}

void DeleteRemoteToolFiles(const std::string& exeDir, IExitCleanupActions& actions)
{
    for (const char* name : {"KQVnc.dll", "KQVnc.ini", "KQRemoteLibrary.7Z", "7za.exe"})
        DeleteFileA((exeDir + "\\" + name).c_str());
    actions.DeleteDirectoryTree(exeDir + "\\log\\KQvnc");
}
}

void CleanupOnExit(wchar_t* modulePath, const std::string& exeDir, IExitCleanupActions& actions)
{
    PathRemoveFileSpecW(modulePath);
    const std::wstring directory = modulePath;
    if (!directory.empty())
        ReplaceLauncher(directory);
    // A remote launch still under way would start its tool after the tools were ended.
    actions.EndPageCommands();
    actions.KillTightVncViewers();
    actions.ShutDownBrowserHost();
    // Only now: a page script that the shutdown ends still writes the browser's log.
    if (!directory.empty())
        DeleteFileW((directory + L"\\debug.log").c_str());
    actions.UninitializeCom();
    if (!exeDir.empty())
        DeleteRemoteToolFiles(exeDir, actions);
    for (const wchar_t* name : {L"XTService.exe", L"XT.exe", L"XTUI.exe"})
        actions.KillProcessInExeDir(name);
    if (!exeDir.empty())
        actions.DeleteDirectoryTree(exeDir + "\\KQRemoteLibrary");
    actions.RemoveService(L"XT800SDKService");
}
