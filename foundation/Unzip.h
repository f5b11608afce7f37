#pragma once
// Extraction of a zip archive into a folder.
#include <string>

// An item whose name would leave the target folder stops the extraction with this result.
const int kUnzipRefusedName = -2;

// The item name with "\" separators, or false when it is absolute, holds a drive or a stream
// (":"), climbs out of the folder with "..", or names a device (CON, NUL, COM1, ...) in any part.
bool SafeItemPath(const std::wstring& name, std::wstring& relative);

// 0 when every item was extracted; -1 for bad arguments, an unreadable or empty archive;
// otherwise the result of the first failing item. Items extracted before a failure stay.
int UnzipToDirectory(const std::wstring& zipPath, const std::wstring& destDir);
