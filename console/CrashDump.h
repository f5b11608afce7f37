#pragma once
// The process's unhandled-exception filter: a full-memory minidump beside the executable, then a
// crash report to the statistics server (which can hold the process for several seconds).
#include <windows.h>
#include <string>

// "<directory>\<file name without .exe/.EXE>_<yyyy_mm_dd_hh_mm_ss>_<version with _>.dmp"
std::wstring MiniDumpPath(const std::wstring& modulePath, const SYSTEMTIME& localTime,
                          const char* version);

LONG WINAPI WriteMiniDump(EXCEPTION_POINTERS* exception);
