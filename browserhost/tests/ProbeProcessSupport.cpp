/*
 * Runs a child with both output streams on one pipe, reads until the pipe ends and then waits for
 * the process, so a child with much to print cannot stall on a full pipe.
 */
#include "ProbeProcessSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

std::string RunProbeProcess(const std::wstring& exe, std::wstring commandLine, const wchar_t* marker)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    // Keeps the read end out of the child, which inherits just the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    SetEnvironmentVariableW(marker, L"1");
    BOOL started = CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableW(marker, nullptr);
    // While the parent holds a write end, ReadFile would go on waiting after the child has ended.
    CloseHandle(writeEnd);
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (started && ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read)
        output.append(buffer, read);
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    EXPECT_TRUE(started);
    return output;
}
