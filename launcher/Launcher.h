#pragma once
// One run of the upgrade launcher: shortcut, install the pending update, start the console,
// download the next update into "update\".
#include <windows.h>

#include <string>

#include "UpdateFolderLock.h"

// What the launcher reaches outside its installation directory.
class ILauncherEnvironment {
public:
    virtual ~ILauncherEnvironment() = default;
    // The common desktop folder, empty when unknown.
    virtual std::wstring CommonDesktopDir() = 0;
    // Starts exe with args without waiting; true when it started.
    virtual bool Run(const std::string& exe, const std::string& args) = 0;
    // Fetches url into filePath, giving up after timeLimitMs.
    virtual void Download(const std::string& url, const std::string& filePath, DWORD timeLimitMs) = 0;
};

// The system's own desktop, process start and HTTP download.
class CSystemLauncherEnvironment : public ILauncherEnvironment {
public:
    std::wstring CommonDesktopDir() override;
    bool Run(const std::string& exe, const std::string& args) override;
    void Download(const std::string& url, const std::string& filePath, DWORD timeLimitMs) override;
};

class CLauncher {
public:
    // installDir: without trailing backslash; updateServerUrl: the manifest server's base address;
    // folderWaitMs bounds the wait for a console that is updating itself in "update\".
    CLauncher(ILauncherEnvironment& environment, std::string installDir, std::string updateServerUrl,
              DWORD folderWaitMs = UpdateFolderWaitMs());

    // Creates the desktop shortcut when it is missing.
    void PrepareAppDir();
    void ApplyPendingUpdate();
    bool StartConsole();
    // The manifest and its files share one download time limit, so the folder, and the run, are
    // held no longer than one transfer could hold them.
    void DownloadNextUpdate();
    // Steps after the single-instance test: apply, start, download, and once more on a failed start.
    void Run();

private:
    std::string UpdateDir() const { return m_appDir + "update\\"; }
    std::wstring ManifestPath() const;
    // Downloads one entry when the installed file is older or differs; the file takes its name
    // only after its MD5 matched.
    void DownloadEntry(const std::wstring& section, const std::wstring& manifest, ULONGLONG deadline);
    // False (logged) when the console kept the update folder for longer than the wait.
    bool FolderTaken(const CUpdateFolderLock& folder) const;

    ILauncherEnvironment& m_environment;
    std::string m_installDir;
    std::string m_baseUrl;
    std::string m_appDir;
    DWORD m_folderWaitMs;
};

// The whole run: 1 when another launcher holds the single-instance event, else 0.
int RunLauncher(ILauncherEnvironment& environment, const std::string& installDir, const std::string& updateServerUrl);
