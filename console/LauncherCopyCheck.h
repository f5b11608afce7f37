#pragma once
// The launcher copy that the launcher's download left in "update\" replaces the installed launcher
// at exit only when it is whole: its MD5 must equal that of the manifest entry it was fetched for.
#include <string>

// updateDir: the installation's "update" folder without trailing backslash; copy: the file in it.
// False (logged) when no valid entry of updateDir\TesselMgr.txt names copy with copy's MD5.
bool LauncherCopyIsVerified(const std::wstring& updateDir, const std::wstring& copy);
