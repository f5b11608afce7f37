#include "SelfUpdate.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "FileFileAll.h"
#include "FileUpdater.h"
#include "Files.h"
#include "Http.h"
#include "LogWriter.h"
#include "Md5.h"
#include "Processes.h"
#include "TextConvert.h"
#include "Unzip.h"
#include "UpdateFolderLock.h"
#include "Versions.h"
#include "WebApiClient.h"

const char kSelfUpdateCaption[] = " Tarvo更新提示";

namespace {

const char kRestartWord[] = "update_restart";

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string FileMd5Lower(const std::string& path)
{
    char digest[33] = {};
    Md5FileToBuffer(digest, path);
    return LowerAscii(digest);
}

void DeleteFileIfPresent(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

bool DirectoryExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

int CMainWindowUpdateHost::Ask(const std::string& text, UINT buttons)
{
    return MessageBoxA(m_mainWindow, text.c_str(), kSelfUpdateCaption, buttons);
}

void CMainWindowUpdateHost::CloseMainWindow()
{
    PostMessageW(m_mainWindow, WM_CLOSE, 0, 0);
}

void CMainWindowUpdateHost::StartUpdatedConsole()
{
    char self[MAX_PATH * 2] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH * 2);
    RunAsAdministrator(self, kRestartWord);
}

bool IsNewerAnnouncement(const UpdateAnnouncement& announcement, const std::string& consoleVersion)
{
    return !announcement.download.empty() && !announcement.fileMd5.empty() && !announcement.version.empty() &&
           CompareVersion(consoleVersion.c_str(), announcement.version.c_str()) == -1;
}

bool RelativeToFolder(const std::string& path, const std::string& folder, std::string& relative)
{
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != '\\')
        return false;
    relative = path.substr(folder.size());
    return true;
}

CSelfUpdate::CSelfUpdate(ISelfUpdateHost& host, std::string exeDir, std::string consoleVersion, DWORD folderWaitMs)
    : m_host(host), m_exeDir(std::move(exeDir)), m_consoleVersion(std::move(consoleVersion)),
      m_folderWaitMs(folderWaitMs)
{
}

SelfUpdateOutcome CSelfUpdate::Apply(const UpdateAnnouncement& announcement)
{
    if (!IsNewerAnnouncement(announcement, m_consoleVersion))
        return kSelfUpdateNotAnnounced;
    SelfUpdateOutcome outcome = kSelfUpdateDeclined;
    if (!Agreed(announcement, outcome))
        return outcome;

    CUpdateFolderLock folder(m_folderWaitMs);
    if (!folder.Held()) {
        WriteLog("升级目录正被升级程序使用,本次不升级");
        return kSelfUpdateFolderBusy;
    }
    EnsureDirectory(UpdateDir());
    outcome = InstallPackage(announcement);
    DeleteFileIfPresent(PartialPath());
    DeleteFileIfPresent(PackagePath());
    if (DirectoryExists(ExtractDir()))
        DeleteDirectoryTree(ExtractDir());
    return outcome;
}

bool CSelfUpdate::Agreed(const UpdateAnnouncement& announcement, SelfUpdateOutcome& outcome)
{
    if (announcement.msg.empty())
        return true;
    if (announcement.force == 1) {
        if (m_host.Ask(announcement.msg, MB_OKCANCEL) == IDOK)
            return true;
        m_host.CloseMainWindow();
        outcome = kSelfUpdateRefused;
        return false;
    }
    if (m_host.Ask(announcement.msg, MB_YESNO) == IDYES)
        return true;
    outcome = kSelfUpdateDeclined;
    return false;
}

SelfUpdateOutcome CSelfUpdate::InstallPackage(const UpdateAnnouncement& announcement)
{
    if (!FetchPackage(announcement, LowerAscii(announcement.fileMd5)))
        return kSelfUpdateBadPackage;

    // Leftovers of an earlier run must not be installed with this package.
    DeleteDirectoryTree(ExtractDir());
    int unzipped = UnzipToDirectory(AnsiToWideString(PackagePath()), AnsiToWideString(ExtractDir()));
    if (unzipped != 0) {
        WriteLog("升级包解压失败[%d],不升级", unzipped);
        return kSelfUpdateBadArchive;
    }
    return InstallFiles(ExtractDir());
}

bool CSelfUpdate::FetchPackage(const UpdateAnnouncement& announcement, const std::string& expectedMd5)
{
    const std::string package = PackagePath();
    const std::string local = FileMd5Lower(package);
    if (local == expectedMd5)
        return true;

    DeleteFileIfPresent(package);
    const std::string partial = PartialPath();
    std::string err = DownloadFile(announcement.download, partial);
    WriteLog("DownFile url=%s,md5=%s,err=%s", announcement.download.c_str(), local.c_str(), err.c_str());
    if (FileMd5Lower(partial) != expectedMd5) {
        WriteLog("下载文件:%sMd5校验失败", package.c_str());
        return false;
    }
    if (!MoveFileExA(partial.c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        WriteLog("升级包改名失败[%s,%d]", package.c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

SelfUpdateOutcome CSelfUpdate::InstallFiles(const std::string& extractDir)
{
    CFileFileAll walker;
    walker.FindFiles(extractDir);
    if (walker.m_files.empty()) {
        WriteLog("读取文件为空");
        return kSelfUpdateEmpty;
    }
    int updated = 0;
    int notNeeded = 0;
    for (const std::string& path : walker.m_files) {
        std::string relative;
        if (!RelativeToFolder(path, extractDir, relative))
            continue;
        int result = UpdateFile(path, m_exeDir + "\\" + relative, true);
        updated += result == kUpdateDone;
        notNeeded += result == kUpdateNotNeeded;
    }
    WriteLog("本次升级[%d]个文件,[%d]个文件需要升级,[%d]个文件不需要升级", static_cast<int>(walker.m_files.size()),
             updated, notNeeded);
    if (updated == 0)
        return kSelfUpdateNoChange;
    m_host.StartUpdatedConsole();
    m_host.CloseMainWindow();
    return kSelfUpdateRestarted;
}

SelfUpdateOutcome RunSelfUpdate(ISelfUpdateHost& host, const std::string& consoleVersion, DWORD folderWaitMs)
{
    UpdateAnnouncement announcement;
    if (!GetWebApiClient().GetUpdateInfo(announcement.download, announcement.fileMd5, announcement.version,
                                         announcement.msg, announcement.force))
        return kSelfUpdateNotAnnounced;
    return CSelfUpdate(host, GetExeDir(), consoleVersion, folderWaitMs).Apply(announcement);
}

bool SelfUpdateThread(HWND mainWindow, const char* consoleVersion)
{
    CMainWindowUpdateHost host(mainWindow);
    RunSelfUpdate(host, consoleVersion, UpdateFolderWaitMs());
    return false;
}
