#include "Launcher.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <clocale>
#include <vector>

#include "Deadline.h"
#include "DesktopShortcut.h"
#include "FileUpdater.h"
#include "Files.h"
#include "Http.h"
#include "LogWriter.h"
#include "Manifest.h"
#include "Md5.h"
#include "Processes.h"
#include "Settings.h"
#include "TextConvert.h"
#include "Versions.h"

namespace {

const wchar_t kInstanceEventName[] = L"Global\\[KQVNCM(D14A6E02-7BC9-4E85-9F3A-51C8B20E97D6)]";
const char kLauncherExeName[] = "TesselMgrLauncher.exe";
// A transfer lands here first, so a run that ends in the middle never leaves a file under its own name.
const char kPartialSuffix[] = ".part";

// Separators are swapped before the conversion: a double-byte character may end in the byte '\\'.
// A valid entry's path has an exact spelling (IsValidEntry), so this names the path that was checked.
std::string ToAnsiWithSeparator(std::wstring path, wchar_t separator)
{
    std::replace(path.begin(), path.end(), separator == L'/' ? L'\\' : L'/', separator);
    std::string ansi;
    WideToAnsi(path, ansi);
    return ansi;
}


bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The path the file system opens for path: full, without "." and "..", without trailing dots and
// spaces, and with short 8.3 names spelled out when the file exists.
std::wstring ResolvedPath(const std::wstring& path)
{
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), length, &full[0], nullptr));
    length = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (length == 0)
        return full;
    std::wstring spelledOut(length, L'\0');
    spelledOut.resize(GetLongPathNameW(full.c_str(), &spelledOut[0], length));
    return spelledOut.empty() ? full : spelledOut;
}

std::wstring RunningExecutable()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Whether installing over path would replace the launcher: the installation's launcher file or
// the running program, however the manifest spells it.
bool IsLauncherFile(const std::wstring& path, const std::wstring& installedLauncher)
{
    std::wstring target = ResolvedPath(path);
    for (const std::wstring& launcher : {installedLauncher, RunningExecutable()}) {
        if (lstrcmpiW(target.c_str(), ResolvedPath(launcher).c_str()) == 0)
            return true;
    }
    return false;
}

// Owns the single-instance event for the run.
class CInstanceEvent {
public:
    CInstanceEvent() : m_event(CreateEventW(nullptr, FALSE, FALSE, kInstanceEventName))
    {
        m_existed = m_event && GetLastError() == ERROR_ALREADY_EXISTS;
    }
    ~CInstanceEvent()
    {
        if (m_event)
            CloseHandle(m_event);
    }
    CInstanceEvent(const CInstanceEvent&) = delete;
    CInstanceEvent& operator=(const CInstanceEvent&) = delete;
    bool Existed() const { return m_existed; }

private:
    HANDLE m_event;
    bool m_existed = false;
};

class CComApartment {
public:
    CComApartment() { CoInitialize(nullptr); }
    ~CComApartment() { CoUninitialize(); }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;
};

} // namespace

std::wstring CSystemLauncherEnvironment::CommonDesktopDir()
{
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE))
        return L"";
    return folder;
}

bool CSystemLauncherEnvironment::Run(const std::string& exe, const std::string& args)
{
    return RunAsAdministrator(exe.c_str(), args.c_str()) == 1;
}

void CSystemLauncherEnvironment::Download(const std::string& url, const std::string& filePath, DWORD timeLimitMs)
{
    DownloadFileWithin(url, filePath, timeLimitMs);
}

CLauncher::CLauncher(ILauncherEnvironment& environment, std::string installDir, std::string updateServerUrl,
                     DWORD folderWaitMs)
    : m_environment(environment), m_installDir(std::move(installDir)),
      m_baseUrl(std::move(updateServerUrl) + "/zol/downapp/TesselMgr/"), m_appDir(m_installDir + "\\"),
      m_folderWaitMs(folderWaitMs)
{
}

bool CLauncher::FolderTaken(const CUpdateFolderLock& folder) const
{
    if (!folder.Held())
        WriteLog("[TesselMgrLauncher] 升级目录正被控制台使用，本次跳过");
    return folder.Held();
}

std::wstring CLauncher::ManifestPath() const
{
    return AnsiToWideString(UpdateDir() + "TesselMgr.txt");
}

void CLauncher::PrepareAppDir()
{
    std::wstring installDir = AnsiToWideString(m_installDir);
    std::wstring appDir = AnsiToWideString(m_appDir);
    std::wstring desktop = m_environment.CommonDesktopDir();
    if (!desktop.empty() && !FileExists(desktop + L"\\" + kShortcutName + L".lnk"))
        CreateDesktopShortcut(appDir + L"small.ico", appDir + AnsiToWideString(kLauncherExeName), desktop, installDir);
}

void CLauncher::ApplyPendingUpdate()
{
    CUpdateFolderLock folder(m_folderWaitMs);
    if (!FolderTaken(folder))
        return;
    std::wstring manifest = ManifestPath();
    if (!FileExists(manifest)) {
        WriteLog("没有找到TesselMgr.txt文件");
        return;
    }
    std::vector<std::wstring> sections;
    ReadManifestSections(manifest, sections);
    for (const std::wstring& section : sections) {
        ManifestEntry entry = ReadManifestEntry(manifest, section);
        if (!IsValidEntry(entry)) {
            WriteLogW(L"%s文件Md5数据异常，不升级", entry.savePath.c_str());
            continue;
        }
        std::string relative = ToAnsiWithSeparator(entry.savePath, L'\\');
        if (IsLauncherFile(AnsiToWideString(m_appDir + relative), AnsiToWideString(m_appDir + kLauncherExeName)))
            continue;
        std::string pending = UpdateDir() + relative;
        // Only a whole copy of what the manifest lists is installed.
        if (GetFileAttributesA(pending.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        if (!CompareMd5Text(AnsiToWideString(Md5File(pending)), entry.md5)) {
            WriteLog("[TesselMgrLauncher] 文件%s Md5与配置不一致，不升级", pending.c_str());
            continue;
        }
        if (UpdateFile(pending, m_appDir + relative, false) == kUpdateDone)
            DeleteFileA(pending.c_str());
    }
}

bool CLauncher::StartConsole()
{
    return m_environment.Run(m_appDir + "TesselMgr.exe", "TesselMgrLauncher");
}

void CLauncher::DownloadNextUpdate()
{
    CUpdateFolderLock folder(m_folderWaitMs);
    if (!FolderTaken(folder))
        return;
    DeleteDirectoryTree(m_appDir + "update");
    CreateDirectoryTree(AnsiToWideString(UpdateDir()));
    CreateDirectoryA(UpdateDir().c_str(), nullptr);
    const ULONGLONG deadline = DeadlineAfter(GetDownloadLimits().timeLimitMs);
    const std::string manifestPath = UpdateDir() + "TesselMgr.txt";
    m_environment.Download(m_baseUrl + "TesselMgr.txt", manifestPath + kPartialSuffix, MsUntil(deadline));
    MoveFileExA((manifestPath + kPartialSuffix).c_str(), manifestPath.c_str(), MOVEFILE_REPLACE_EXISTING);
    std::wstring manifest = ManifestPath();
    std::vector<std::wstring> sections;
    ReadManifestSections(manifest, sections);
    for (const std::wstring& section : sections)
        DownloadEntry(section, manifest, deadline);
}

void CLauncher::DownloadEntry(const std::wstring& section, const std::wstring& manifest, ULONGLONG deadline)
{
    ManifestEntry entry = ReadManifestEntry(manifest, section);
    if (!IsValidEntry(entry)) {
        WriteLog("[TesselMgrLauncher] 读取下载的配置文件项%ws为空.\n", section.c_str());
        return;
    }
    std::string url = m_baseUrl + ToAnsiWithSeparator(entry.savePath, L'/');
    std::string relative = ToAnsiWithSeparator(entry.savePath, L'\\');
    std::string installed = m_appDir + relative;
    std::wstring installedVersion = GetFileVersionString(AnsiToWideString(installed));
    // A missing file has no version and is always fetched.
    if (!entry.version.empty() && !installedVersion.empty() &&
        CompareVersionW(installedVersion.c_str(), entry.version.c_str()) >= 0) {
        WriteLogW(L"%s文件版本号不低于线上，不升级", AnsiToWideString(installed).c_str());
        return;
    }
    if (CompareMd5Text(AnsiToWideString(Md5File(installed)), entry.md5)) {
        WriteLog("[TesselMgrLauncher] 文件%s Md5与线上一致.\n", installed.c_str());
        return;
    }
    const DWORD remaining = MsUntil(deadline);
    if (remaining == 0) {
        WriteLog("[TesselMgrLauncher] 下载时间已用完，文件%s下次再下载", url.c_str());
        return;
    }
    std::string target = UpdateDir() + relative;
    std::string partial = target + kPartialSuffix;
    CreateDirectoryTree(AnsiToWideString(target));
    m_environment.Download(url, partial, remaining);
    if (!CompareMd5Text(AnsiToWideString(Md5File(partial)), entry.md5)) {
        WriteLog("文件[%s]MD5不一致，下载失败", url.c_str());
        DeleteFileA(partial.c_str());
        return;
    }
    if (!MoveFileExA(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        WriteLog("[TesselMgrLauncher] 文件%s 改名失败[%d]", target.c_str(), static_cast<int>(GetLastError()));
        DeleteFileA(partial.c_str());
    }
}

void CLauncher::Run()
{
    PrepareAppDir();
    ApplyPendingUpdate();
    bool started = StartConsole();
    DownloadNextUpdate();
    if (!started) {
        ApplyPendingUpdate();
        StartConsole();
    }
}

int RunLauncher(ILauncherEnvironment& environment, const std::string& installDir, const std::string& updateServerUrl)
{
    CInstanceEvent instance;
    if (instance.Existed()) {
        WriteLog("[TesselMgrLauncher] Just allow one instance, exit!\n");
        return 1;
    }
    CComApartment com;
    setlocale(LC_ALL, "");
    CLauncher launcher(environment, installDir, updateServerUrl);
    launcher.Run();
    return 0;
}
