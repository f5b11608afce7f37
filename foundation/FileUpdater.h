#pragma once
// Replacing an installed file by a newer one, and the console's "ver.ini".
#include <string>

enum UpdateFileResult { kUpdateFailed = 0, kUpdateDone = 1, kUpdateNotNeeded = 2 };

// Replaces installedFile by newFile unless the version or digest says it is not needed: a copy
// written beside it is renamed over it (ReplaceWithCopy); a file that cannot be replaced so is moved
// aside into "temp" below the executable's directory. The paths are taken character by character.
// With killTray, a replaced "TXLServiceTray.exe" running from the executable's directory is ended.
int UpdateFile(std::string newFile, std::string installedFile, bool killTray);
// As UpdateFile; ends trayExeName (when not null) after replacing a file of that name.
int UpdateFileEnding(std::string newFile, std::string installedFile, const wchar_t* trayExeName);

// [product] ver= the running executable's file version, in "ver.ini" beside it.
void WriteVersionIni();
bool WriteIniString(const std::wstring& file, const std::wstring& value, const std::wstring& section,
                    const std::wstring& key);
