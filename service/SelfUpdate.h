#pragma once
// The console's self-update: the package that the web service announces is downloaded into
// "update\", checked against the announced MD5, unpacked, and every file that differs from the
// installed one replaces it; the console then restarts with "update_restart".
#include <windows.h>

#include <string>

// The announcement, as the web service's update information gives it.
struct UpdateAnnouncement {
    std::string download;
    std::string fileMd5;
    std::string version;
    std::string msg; // ANSI code page
    int force = 0;
};

// How one run of the self-update ended.
enum SelfUpdateOutcome {
    kSelfUpdateNotAnnounced, // no answer, or no newer version with address and digest
    kSelfUpdateDeclined,     // the operator said No to an optional update
    kSelfUpdateRefused,      // the operator refused a forced update: the console closes
    kSelfUpdateFolderBusy,   // the launcher kept the update folder for longer than the wait
    kSelfUpdateBadPackage,   // download failed or the digest differs
    kSelfUpdateBadArchive,   // the package could not be extracted whole
    kSelfUpdateEmpty,        // the package holds no file
    kSelfUpdateNoChange,     // no file needed replacing
    kSelfUpdateRestarted,    // at least one file was replaced and the console restarts
};

// What the update asks of the main window and of the system.
class ISelfUpdateHost {
public:
    virtual ~ISelfUpdateHost() = default;
    // The question box owned by the main window, with the update caption; returns the button pressed.
    virtual int Ask(const std::string& text, UINT buttons) = 0;
    virtual void CloseMainWindow() = 0;
    // Starts the console's own executable with "update_restart" without waiting.
    virtual void StartUpdatedConsole() = 0;
};

// The real host: the main window owns the question box and receives WM_CLOSE.
class CMainWindowUpdateHost : public ISelfUpdateHost {
public:
    explicit CMainWindowUpdateHost(HWND mainWindow) : m_mainWindow(mainWindow) {}
    int Ask(const std::string& text, UINT buttons) override;
    void CloseMainWindow() override;
    void StartUpdatedConsole() override;

private:
    HWND m_mainWindow;
};

extern const char kSelfUpdateCaption[];

class CSelfUpdate {
public:
    // exeDir: the installation without trailing backslash; consoleVersion: the running console's
    // version constant; folderWaitMs bounds the wait for the launcher to leave the update folder.
    CSelfUpdate(ISelfUpdateHost& host, std::string exeDir, std::string consoleVersion, DWORD folderWaitMs);

    // Steps after the announcement arrived: version test, question, package, files, restart.
    SelfUpdateOutcome Apply(const UpdateAnnouncement& announcement);

    std::string UpdateDir() const { return m_exeDir + "\\update"; }
    std::string PackagePath() const { return UpdateDir() + "\\TesselMgr.zip"; }
    // The download lands here and becomes the package only after its digest matched.
    std::string PartialPath() const { return PackagePath() + ".part"; }
    std::string ExtractDir() const { return UpdateDir() + "\\TesselMgr"; }

private:
    bool Agreed(const UpdateAnnouncement& announcement, SelfUpdateOutcome& outcome);
    SelfUpdateOutcome InstallPackage(const UpdateAnnouncement& announcement);
    bool FetchPackage(const UpdateAnnouncement& announcement, const std::string& expectedMd5);
    SelfUpdateOutcome InstallFiles(const std::string& extractDir);

    ISelfUpdateHost& m_host;
    std::string m_exeDir;
    std::string m_consoleVersion;
    DWORD m_folderWaitMs;
};

// True for an announcement with address and digest of a version newer than consoleVersion.
bool IsNewerAnnouncement(const UpdateAnnouncement& announcement, const std::string& consoleVersion);
// path below folder without the folder's text in front (it begins with a backslash); false when
// path does not begin with folder + "\".
bool RelativeToFolder(const std::string& path, const std::string& folder, std::string& relative);

// One run: asks the web service once and applies what it announced.
SelfUpdateOutcome RunSelfUpdate(ISelfUpdateHost& host, const std::string& consoleVersion, DWORD folderWaitMs);

// The body of the main window's update thread, which its timer 1 starts once per run: the main
// window's handle owns the question box and receives WM_CLOSE. Returns false, as the thread does.
bool SelfUpdateThread(HWND mainWindow, const char* consoleVersion);
