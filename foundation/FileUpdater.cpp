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

std::string FileNamePart(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True when the installed file's version already is at least the new one's.
bool InstalledVersionIsCurrent(const std::string& newFile, const std::string& installedFile)
{
    std::wstring installedVersion = GetFileVersionString(AnsiToWideString(installedFile));
    std::wstring newVersion = GetFileVersionString(AnsiToWideString(newFile));
    if (installedVersion.empty() || newVersion.empty() || installedVersion == L"1.0.0.1" ||
        newVersion == L"1.0.0.1" || CompareVersionW(newVersion.c_str(), installedVersion.c_str()) == 1)
        return false;
    WriteLogW(L"本地文件版本不低于线上,不更新[%s,%s]", newVersion.c_str(), installedVersion.c_str());
    return true;
}

bool MoveReplacing(const std::string& from, const std::string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// Moves the installed file aside into "temp" and the new file into its place; puts the old file
// back when the second move fails.
bool ReplaceThroughTemp(const std::string& newFile, const std::string& installedFile)
{
    std::string temp = GetExeDir() + "\\temp";
    EnsureDirectory(temp);
    std::string tempPath = CollapseBackslashes(temp + "\\" + FileNamePart(installedFile));
    SetFileAttributesA(tempPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveReplacing(installedFile, tempPath)) {
        WriteLog("第一步文件移动失败[%s,%s,%d]", installedFile.c_str(), tempPath.c_str(),
                 static_cast<int>(GetLastError()));
        return false;
    }
    if (MoveReplacing(newFile, installedFile))
        return true;
    Sleep(kSecondMoveRetryMs);
    if (MoveReplacing(newFile, installedFile))
        return true;
    WriteLog("第二步文件移动失败[%s,%s,%d]", newFile.c_str(), installedFile.c_str(), static_cast<int>(GetLastError()));
    if (!MoveReplacing(tempPath, installedFile))
        WriteLog("第三步文件移动失败[%s,%s,%d]", tempPath.c_str(), installedFile.c_str(),
                 static_cast<int>(GetLastError()));
    return false;
}

int NotNeeded(const std::string& newFile, const std::string& installedFile)
{
    WriteLog("文件不需要更新[%s,%s]", newFile.c_str(), installedFile.c_str());
    return kUpdateNotNeeded;
}

int Failed(const std::string& newFile, const std::string& installedFile)
{
    WriteLog("文件更新失败[%s,%s]", newFile.c_str(), installedFile.c_str());
    return kUpdateFailed;
}

} // namespace

int UpdateFile(std::string newFile, std::string installedFile, bool killTray)
{
    return UpdateFileEnding(newFile, installedFile, killTray ? L"TXLServiceTray.exe" : nullptr);
}

int UpdateFileEnding(std::string newFile, std::string installedFile, const wchar_t* trayExeName)
{
    newFile = CollapseBackslashes(newFile);
    installedFile = CollapseBackslashes(installedFile);
    if (!FileExists(newFile))
        return kUpdateNotNeeded;
    if (InstalledVersionIsCurrent(newFile, installedFile))
        return NotNeeded(newFile, installedFile);

    std::string newMd5 = Md5File(newFile);
    if (newMd5.empty()) {
        WriteLog("升级文件MD5获取失败，判定更新失败");
        return Failed(newFile, installedFile);
    }
    if (lstrcmpiA(newMd5.c_str(), Md5File(installedFile).c_str()) == 0) {
        WriteLog("MD5一致，不更新");
        return NotNeeded(newFile, installedFile);
    }

    CreateDirectoryTree(AnsiToWideString(installedFile));
    SetFileAttributesA(installedFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(newFile.c_str(), installedFile.c_str(), FALSE) && !ReplaceThroughTemp(newFile, installedFile))
        return Failed(newFile, installedFile);

    WriteLog("文件更新成功[%s,%s]", newFile.c_str(), installedFile.c_str());
    std::wstring newName = AnsiToWideString(FileNamePart(newFile));
    if (trayExeName && lstrcmpiW(newName.c_str(), trayExeName) == 0)
        KillProcessInExeDir(trayExeName);
    return kUpdateDone;
}

void WriteVersionIni()
{
    wchar_t exePath[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, exePath, MAX_PATH * 2);
    std::wstring version = GetFileVersionString(exePath);
    std::wstring path = AnsiToWideString(GetExeDir() + "\\ver.ini");
    WriteIniString(path, version, L"product", L"ver");
}

bool WriteIniString(const std::wstring& file, const std::wstring& value, const std::wstring& section,
                    const std::wstring& key)
{
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) == 1;
}
