#pragma once
// Registry values of the console and the launcher, in the 64-bit view of the registry when a
// 32-bit build runs on 64-bit Windows. Every write is flushed. On failure the functions set the
// thread's last error to the registry's own error code, so callers can log it.
#include <windows.h>

#include <string>

// True only for a 32-bit process on 64-bit Windows.
bool IsWow64();
// Creates root\subKey; true when it was created or already present.
bool CreateRegKey(const std::wstring& subKey, HKEY root);
// Reads a value below HKLM as text, whatever its stored type, with or without a terminating
// null; out is unchanged on failure.
bool ReadRegString(const std::wstring& valueName, const std::wstring& subKey, std::wstring& out);
// Reads the first 4 bytes of a value below HKLM, whatever its stored type; fails for a value
// longer than 4 bytes. out is unchanged on failure.
bool ReadRegDword(const std::wstring& subKey, const std::wstring& valueName, DWORD* out);
// Writes a REG_SZ holding data's characters without a terminating null.
bool WriteRegString(const std::wstring& data, const std::wstring& subKey, HKEY root, const std::wstring& valueName);
// Writes a REG_DWORD below HKLM.
bool WriteRegDword(const std::wstring& subKey, const std::wstring& valueName, const DWORD* value);
