#pragma once
// Files that can hold secrets (crash dumps, remote-desktop files): created with an access list of
// their own that lets in only the user who creates them, SYSTEM and the administrators, never with
// the one their folder would pass on (under Program Files or a drive root every local user could
// read or rewrite them).
#include <windows.h>

#include <string>

// CreateFileW with that access list (protected from inheritance). INVALID_HANDLE_VALUE, with the
// last error set, when the list cannot be built or the file cannot be created.
HANDLE CreatePrivateFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
