#pragma once
// File-system services shared by the console and the launcher.
#include <cstdint>
#include <string>

// Milliseconds since the system started; GetTickCount zero-extended where GetTickCount64 is missing.
uint64_t GetTickCount64Compat();

// The running executable's directory without a trailing backslash (a drive root keeps its own);
// computed once.
std::string GetExeDir();

// The full path of name in the running executable's folder, in UTF-16 as the system gives it; ""
// when the executable's path is not known (never the bare name, which a search would resolve).
std::wstring PathBesideExe(const std::wstring& name);

// The directory exists afterwards (one level is created; a file of that name is deleted first).
bool EnsureDirectory(const std::string& dir);
// Creates every missing folder of path; the last component only when path ends with "\".
// 1 when all exist, 0 when a part is a file or cannot be created.
int CreateDirectoryTree(const std::wstring& path);
// Deletes everything inside dir without any dialog, then dir; true when dir itself was removed.
// An empty path and a drive or share root are refused (false, nothing deleted).
bool DeleteDirectoryTree(const std::string& dir);

// Replaces every doubled backslash by one, in five passes (runs of up to 32 become one). Works on
// characters: a double-byte character whose second byte is 0x5C ("誠" in code page 936) stays whole.
std::wstring CollapseBackslashes(std::wstring path);

// One part of a path that opens a device in every folder: CON, PRN, AUX, NUL, COM1-9 and LPT1-9,
// also with an extension ("nul.txt"), with spaces before it, with the digits ¹ ² ³ and in
// fullwidth letters, which best-fit conversions turn into those names.
bool IsDeviceName(const std::wstring& part);

// Copies source beside target under a temporary name, flushes it and renames it over target in one
// step, so that target is always either the old file or the whole new one. False (the temporary
// copy removed, target as it was) when any step fails.
bool ReplaceWithCopy(const std::wstring& source, const std::wstring& target);
