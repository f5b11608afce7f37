#pragma once
// File-system services shared by the console and the launcher.
#include <string>

// The running executable's directory without a trailing backslash (a drive root keeps its own);
// computed once.
std::string GetExeDir();
