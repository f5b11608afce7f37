#include "CrashDump.h"

#include <dbghelp.h>
#include <shlwapi.h>

#include <cstdio>

#include "ConsoleVersion.h"
#include "PrivateFile.h"
#include "Statistics.h"

namespace {
void EraseAll(std::wstring& text, const std::wstring& part)
{
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at))
        text.erase(at, part.size());
}
}

std::wstring MiniDumpPath(const std::wstring& modulePath, const SYSTEMTIME& localTime,
                          const char* version)
{
    wchar_t time[512] = {};
    swprintf(time, 512, L"%4d_%02d_%02d_%02d_%02d_%02d", localTime.wYear, localTime.wMonth,
             localTime.wDay, localTime.wHour, localTime.wMinute, localTime.wSecond);
    std::wstring versionText;
    for (const char* c = version; *c; ++c)
        versionText += (*c == '.') ? L'_' : static_cast<wchar_t>(*c);
    std::wstring fileName = PathFindFileNameW(modulePath.c_str());
    EraseAll(fileName, L".exe");
    EraseAll(fileName, L".EXE");
    wchar_t directory[1024] = {};
    lstrcpynW(directory, modulePath.c_str(), 1024);
    PathRemoveFileSpecW(directory);
    return std::wstring(directory) + L"\\" + fileName + L"_" + time + L"_" + versionText + L".dmp";
}

LONG WINAPI WriteMiniDump(EXCEPTION_POINTERS* exception)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t modulePath[1024] = {};
    GetModuleFileNameW(nullptr, modulePath, 1024);
    const std::wstring path = MiniDumpPath(modulePath, now, kConsoleVersion);
    // The whole memory goes in, secrets included: only the user, SYSTEM and the administrators may
    // read it. A name already taken is removed, not reused with the access list it came with.
    DeleteFileW(path.c_str());
    HANDLE file = CreatePrivateFile(path, GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION info = {GetCurrentThreadId(), exception, FALSE};
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithFullMemory,
                          &info, nullptr, nullptr);
        CloseHandle(file);
    }
    if (exception && exception->ExceptionRecord)
        ReportCrash(exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
    return EXCEPTION_EXECUTE_HANDLER;
}
