// Runs a test program again as a probe sub-process and collects what it prints.
#pragma once
#include <string>

// Starts exe with the command line, the environment variable marker set to "1" for the child only,
// and returns its standard output and error once it ended (at most 30 s); "" when it did not start.
std::string RunProbeProcess(const std::wstring& exe, std::wstring commandLine, const wchar_t* marker);
