#pragma once
// Starting, finding and ending processes, and removing Windows services.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

// One Toolhelp snapshot of all processes, taken when the object is made.
class CProcessSnapshot {
public:
    CProcessSnapshot();
    ~CProcessSnapshot();
    CProcessSnapshot(const CProcessSnapshot&) = delete;
    CProcessSnapshot& operator=(const CProcessSnapshot&) = delete;

    // Safe to repeat.
    void Close();
    // Entries with process id 0 are skipped; entry.dwSize is set by the caller.
    BOOL First(PROCESSENTRY32W& entry);
    BOOL Next(PROCESSENTRY32W& entry);
    // The first process whose executable name equals exeName without regard to case.
    BOOL FindByName(PROCESSENTRY32W& entry, const wchar_t* exeName);

private:
    HANDLE m_snapshot;
};

// Each starts "exe" args without waiting for it; 1 started, 0 not. A command line longer than
// 1023 characters is refused rather than cut, so no argument is silently lost.
int RunAsAdministrator(const char* exe, const char* args);
int RunAsAdministratorW(const wchar_t* exe, const wchar_t* args);
// For arguments that carry passwords: only the executable reaches the log.
int RunAsAdministratorHideArgs(const wchar_t* exe, const wchar_t* args);

// The full path of a program in the system directory, so that a program of the same name in the
// current directory is never the one started.
std::wstring SystemToolPath(const wchar_t* exeName);

// Ends every process of that executable name that can be opened; returns 1.
int KillProcessesNamed(const wchar_t* exeName);
int KillTightVncViewers();
// Ends the first process of that name when its image lies in the running executable's directory.
BOOL KillProcessInExeDir(const wchar_t* exeName);
// Stops and deletes a service: 0, or the error of a failed deletion.
DWORD RemoveService(const wchar_t* serviceName);
