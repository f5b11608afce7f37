#include "Processes.h"

#include <psapi.h>
#include <shlwapi.h>

#include <vector>

#include "LogWriter.h"

namespace {

// Characters of a command line, its terminating null not counted.
const size_t kMaxCommandLine = 1023;

// "exe" args, or false when that would not fit the command-line buffer.
template <typename Char>
bool MakeCommandLine(const Char* exe, const Char* args, std::vector<Char>& line)
{
    std::basic_string<Char> text;
    text += Char('"');
    text += exe;
    text += Char('"');
    text += Char(' ');
    text += args;
    if (text.size() > kMaxCommandLine)
        return false;
    line.assign(text.begin(), text.end());
    line.push_back(Char(0));
    return true;
}

// CreateProcessA or CreateProcessW with its STARTUPINFO; handles are closed at once, the child is
// never waited for.
template <typename StartupInfo, typename Char, typename CreateFunction>
bool StartProcess(CreateFunction create, std::vector<Char>& line)
{
    StartupInfo startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!create(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool StartProcess(std::vector<char>& line)
{
    return StartProcess<STARTUPINFOA>(CreateProcessA, line);
}

bool StartProcess(std::vector<wchar_t>& line)
{
    return StartProcess<STARTUPINFOW>(CreateProcessW, line);
}

// False with the last error set when the line is refused or the process does not start.
template <typename Char>
bool RunCommand(const Char* exe, const Char* args)
{
    std::vector<Char> line;
    if (!MakeCommandLine(exe, args ? args : std::basic_string<Char>().c_str(), line)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return StartProcess(line);
}

void UpperCaseAscii(wchar_t* text)
{
    for (; *text; ++text) {
        if (*text >= L'a' && *text <= L'z')
            *text = *text - L'a' + L'A';
    }
}

bool ImageLiesInExeDir(HANDLE process)
{
    wchar_t image[MAX_PATH + 1] = {};
    GetModuleFileNameExW(process, nullptr, image, MAX_PATH);
    wchar_t exeDir[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, exeDir, MAX_PATH);
    PathRemoveFileSpecW(exeDir);
    UpperCaseAscii(image);
    UpperCaseAscii(exeDir);
    return wcsstr(image, exeDir) != nullptr;
}

// Asks the service to stop and waits up to 31 s for it to leave the stop-pending state.
void StopService(SC_HANDLE service, const wchar_t* serviceName)
{
    SERVICE_STATUS status = {};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status))
        return;
    WriteLog("Stopping %ws.", serviceName);
    Sleep(1000);
    for (int read = 0; read < 30; ++read) {
        if (!QueryServiceStatus(service, &status))
            break;
        if (status.dwCurrentState != SERVICE_STOP_PENDING)
            break;
        Sleep(1000);
    }
    if (status.dwCurrentState == SERVICE_STOPPED)
        WriteLog("%ws is stopped.", serviceName);
    else
        WriteLog("%ws failed to stop.", serviceName);
}

} // namespace

CProcessSnapshot::CProcessSnapshot() : m_snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0))
{
}

CProcessSnapshot::~CProcessSnapshot()
{
    Close();
}

void CProcessSnapshot::Close()
{
    if (m_snapshot != INVALID_HANDLE_VALUE) {
        CloseHandle(m_snapshot);
        m_snapshot = INVALID_HANDLE_VALUE;
    }
}

BOOL CProcessSnapshot::First(PROCESSENTRY32W& entry)
{
    if (m_snapshot == INVALID_HANDLE_VALUE || !Process32FirstW(m_snapshot, &entry))
        return FALSE;
    return entry.th32ProcessID != 0 ? TRUE : Next(entry);
}

BOOL CProcessSnapshot::Next(PROCESSENTRY32W& entry)
{
    if (m_snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    while (Process32NextW(m_snapshot, &entry)) {
        if (entry.th32ProcessID != 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CProcessSnapshot::FindByName(PROCESSENTRY32W& entry, const wchar_t* exeName)
{
    for (BOOL found = First(entry); found; found = Next(entry)) {
        if (lstrcmpiW(entry.szExeFile, exeName) == 0)
            return TRUE;
    }
    return FALSE;
}

int RunAsAdministrator(const char* exe, const char* args)
{
    if (!RunCommand(exe, args)) {
        WriteLog("RunAsAdministrator Error[%s,%s,%d]", exe, args, static_cast<int>(GetLastError()));
        return 0;
    }
    WriteLog("[KQvnc] RunAsAdministrator Sucess[%s,%s]", exe, args);
    return 1;
}

int RunAsAdministratorW(const wchar_t* exe, const wchar_t* args)
{
    if (!RunCommand(exe, args)) {
        WriteLogW(L"RunAsAdministrator Error[%s,%s,%d]", exe, args, static_cast<int>(GetLastError()));
        return 0;
    }
    WriteLogW(L"[KQvnc] RunAsAdministrator Sucess[%s,%s]", exe, args);
    return 1;
}

int RunAsAdministratorHideArgs(const wchar_t* exe, const wchar_t* args)
{
    if (!RunCommand(exe, args)) {
        WriteLogW(L"RunAsAdministrator Error[%s,%d]", exe, static_cast<int>(GetLastError()));
        return 0;
    }
    WriteLogW(L"[KQvnc] RunAsAdministrator Sucess[%s]", exe);
    return 1;
}

std::wstring SystemToolPath(const wchar_t* exeName)
{
    wchar_t directory[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"";
    return std::wstring(directory) + L"\\" + exeName;
}

int KillProcessesNamed(const wchar_t* exeName)
{
    CProcessSnapshot snapshot;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL found = snapshot.First(entry); found; found = snapshot.Next(entry)) {
        if (lstrcmpiW(entry.szExeFile, exeName) != 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
    return 1;
}

int KillTightVncViewers()
{
    return KillProcessesNamed(L"tvnviewer.exe");
}

BOOL KillProcessInExeDir(const wchar_t* exeName)
{
    CProcessSnapshot snapshot;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    if (!snapshot.FindByName(entry, exeName))
        return FALSE;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                 entry.th32ProcessID);
    if (!process)
        return FALSE;
    BOOL ended = ImageLiesInExeDir(process) ? TerminateProcess(process, 0) : FALSE;
    CloseHandle(process);
    return ended;
}

DWORD RemoveService(const wchar_t* serviceName)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) {
        WriteLog("OpenSCManager failed w/err 0x%08lx", GetLastError());
        return 0;
    }
    SC_HANDLE service = OpenServiceW(manager, serviceName, DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (!service) {
        WriteLog("OpenService failed w/err 0x%08lx", GetLastError());
        CloseServiceHandle(manager);
        return 0;
    }
    StopService(service, serviceName);
    DWORD result = 0;
    if (DeleteService(service)) {
        WriteLog("%ws is removed.", serviceName);
    } else {
        result = GetLastError();
        WriteLog("DeleteService failed w/err 0x%08lx", result);
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}
