#pragma once
// The desktop shortcut that starts the launcher.
#include <windows.h>

#include <string>

extern const wchar_t kShortcutName[];

// Saves folder\<kShortcutName>.lnk. A target with two distinct double quotes is split into the
// quoted path and the arguments that start two characters after the last quote; an empty target
// points at the running executable. Returns the first failing step's HRESULT, or 87
// (ERROR_INVALID_PARAMETER) without a folder.
HRESULT CreateDesktopShortcut(const std::wstring& icon, const std::wstring& target, const std::wstring& folder,
                              const std::wstring& workingDir);
