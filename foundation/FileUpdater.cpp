/*
 * Replaces installed files by newer ones and writes the console's version file. Both public update
 * functions convert their paths and end in UpdateWideFile, which asks first the versions and then
 * the digests whether any work is needed. It then tries a staged copy renamed over the target and,
 * if that fails, moves the old file aside and the new one in. The result codes separate a failure
 * from an update that was not needed, and the outcome is logged except when the new file is
 * missing.
 */
#include "FileUpdater.h"

#include <windows.h>
#include <shlwapi.h>

#include "Files.h"
#include "LogWriter.h"
#include "Md5.h"
#include "Processes.h"
#include "TextConvert.h"
#include "Versions.h"

namespace {

const DWORD kSecondMoveRetryMs = 3000;

std::wstring FileNamePart(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True when the installed file's version already is at least the new one's.
bool InstalledVersionIsCurrent(const std::wstring& newFile, const std::wstring& installedFile)
{
    std::wstring installedVersion = GetFileVersionString(installedFile);
    std::wstring newVersion = GetFileVersionString(newFile);
    if (installedVersion.empty() || newVersion.empty() || installedVersion == L"1.0.0.1" ||
        newVersion == L"1.0.0.1" || CompareVersionW(newVersion.c_str(), installedVersion.c_str()) == 1)
        return false;
    WriteLogW(L"本地文件版本不低于线上,不更新[%s,%s]", newVersion.c_str(), installedVersion.c_str());
    return true;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
bool MoveReplacing(const std::wstring& from, const std::wstring& to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Moves the installed file aside into "temp" and the new file into its place; puts the old file
// back when the second move fails.
bool ReplaceThroughTemp(const std::wstring& newFile, const std::wstring& installedFile)
{
    std::string temp = GetExeDir() + "\\temp";
    EnsureDirectory(temp);
    std::wstring tempPath = CollapseBackslashes(AnsiToWideString(temp) + L"\\" + FileNamePart(installedFile));
    // A read-only file left in "temp" by an earlier update could not be replaced.
    SetFileAttributesW(tempPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveReplacing(installedFile, tempPath)) {
        WriteLogW(L"第一步文件移动失败[%s,%s,%d]", installedFile.c_str(), tempPath.c_str(),
                  static_cast<int>(GetLastError()));
        return false;
    }
    // From here until a move succeeds no file stands at the installed path, so each way out must
    // fill it or try to.
    if (MoveReplacing(newFile, installedFile))
        return true;
    // One pause gives a short-lived lock on either path time to clear before the old file is put
    // back.
    Sleep(kSecondMoveRetryMs);
    if (MoveReplacing(newFile, installedFile))
        return true;
    WriteLogW(L"第二步文件移动失败[%s,%s,%d]", newFile.c_str(), installedFile.c_str(),
              static_cast<int>(GetLastError()));
    if (!MoveReplacing(tempPath, installedFile))
        WriteLogW(L"第三步文件移动失败[%s,%s,%d]", tempPath.c_str(), installedFile.c_str(),
                  static_cast<int>(GetLastError()));
    return false;
}

int NotNeeded(const std::wstring& newFile, const std::wstring& installedFile)
{
    WriteLogW(L"文件不需要更新[%s,%s]", newFile.c_str(), installedFile.c_str());
    return kUpdateNotNeeded;
}

int Failed(const std::wstring& newFile, const std::wstring& installedFile)
{
    WriteLogW(L"文件更新失败[%s,%s]", newFile.c_str(), installedFile.c_str());
    return kUpdateFailed;
}

int UpdateWideFile(const std::wstring& newFile, const std::wstring& installedFile, const wchar_t* trayExeName)
{
    // Nothing to install counts as not needed, not as a failure, and is not logged.
    if (!FileExists(newFile))
        return kUpdateNotNeeded;
    if (InstalledVersionIsCurrent(newFile, installedFile))
        return NotNeeded(newFile, installedFile);

    std::string newMd5 = Md5FileW(newFile);
    // Checked before the comparison: two empty digests would otherwise pass for identical files.
    if (newMd5.empty()) {
        WriteLog("升级文件MD5获取失败，判定更新失败");
        return Failed(newFile, installedFile);
    }
    if (lstrcmpiA(newMd5.c_str(), Md5FileW(installedFile).c_str()) == 0) {
        WriteLog("MD5一致，不更新");
        return NotNeeded(newFile, installedFile);
    }

    // Creates the folders up to the last backslash; the file name itself is not made a folder.
    CreateDirectoryTree(installedFile);
    // A read-only target would make the replacement fail. For a target that does not exist yet the
    // call just fails, which does no harm.
    SetFileAttributesW(installedFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Never a copy onto the installed file itself: one that fails part-way would leave it cut.
    if (!ReplaceWithCopy(newFile, installedFile) && !ReplaceThroughTemp(newFile, installedFile))
        return Failed(newFile, installedFile);

    WriteLogW(L"文件更新成功[%s,%s]", newFile.c_str(), installedFile.c_str());
    // The name compared is that of the new file, ignoring case. The process is ended only after a
    // successful replacement, so a failed update leaves it running.
    if (trayExeName && lstrcmpiW(FileNamePart(newFile).c_str(), trayExeName) == 0)
        KillProcessInExeDir(trayExeName);
    return kUpdateDone;
}

} // namespace

int UpdateFile(std::string newFile, std::string installedFile, bool killTray)
{
    // A null name means no process is ended.
    return UpdateFileEnding(newFile, installedFile, killTray ? L"TXLServiceTray.exe" : nullptr);
}

int UpdateFileEnding(std::string newFile, std::string installedFile, const wchar_t* trayExeName)
{
    // Every step works on characters: the second byte of a double-byte character may be 0x5C.
    return UpdateWideFile(CollapseBackslashes(AnsiToWideString(newFile)),
                          CollapseBackslashes(AnsiToWideString(installedFile)), trayExeName);
}

void WriteVersionIni()
{
    wchar_t exePath[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, exePath, MAX_PATH * 2);
    std::wstring version = GetFileVersionString(exePath);
    // The path must be a full one: the profile functions put a bare file name in the Windows
    // directory.
    std::wstring path = AnsiToWideString(GetExeDir() + "\\ver.ini");
    WriteIniString(path, version, L"product", L"ver");
}

// The value comes before section and key here, unlike in the Windows call. All four are strings,
// so the compiler does not catch a swap.
bool WriteIniString(const std::wstring& file, const std::wstring& value, const std::wstring& section,
                    const std::wstring& key)
{
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) == 1;
}
