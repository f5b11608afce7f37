#pragma once
// File-version texts and dotted-version comparison.
#include <string>

// The fixed file version as "%d.%d.%d.%d", empty when the file or its version resource is missing.
std::wstring GetFileVersionString(const std::wstring& path);

// 1 when a is newer, -1 when b is newer, 0 when equal; a missing part counts as 0 ("1.0" == "1").
int CompareVersion(const char* a, const char* b);
int CompareVersionW(const wchar_t* a, const wchar_t* b);
