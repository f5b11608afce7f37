#pragma once
// The console hands addresses over in the ANSI code page; the engine takes UTF-16.
#include <string>

std::wstring AnsiToUtf16(const std::string& text);
