#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DesktopShortcut.h"
#include "Files.h"
#include "Launcher.h"
#include "Md5.h"
#include "ShellLinkFields.h"
#include "TestFiles.h"
#include "TextConvert.h"
#include "UpdateFolderLock.h"
#include "Versions.h"

namespace {

const char kServer[] = "http://update.test";
const char kBase[] = "http://update.test/zol/downapp/TesselMgr/";

// Serves downloads from a table, records what was asked, and starts nothing for real.
class CFakeEnvironment : public ILauncherEnvironment {
public:
    std::wstring CommonDesktopDir() override { return desktop; }
    bool Run(const std::string& exe, const std::string& args) override
    {
        runs.emplace_back(exe, args);
        return startResults.empty() ? true : TakeFirst(startResults);
    }
    void Download(const std::string& url, const std::string& filePath, DWORD) override
    {
        downloads.push_back(url);
        auto served = files.find(url);
        if (served != files.end())
            WriteWholeFile(filePath, served->second);
    }

    std::wstring desktop;
    std::map<std::string, std::string> files;
    std::vector<bool> startResults;
    std::vector<std::pair<std::string, std::string>> runs;
    std::vector<std::string> downloads;

private:
    static bool TakeFirst(std::vector<bool>& list)
    {
        bool first = list.front();
        list.erase(list.begin());
        return first;
    }
};

void WriteWithFolders(const std::string& path, const std::string& content)
{
    CreateDirectoryTree(AnsiToWideString(path));
    WriteWholeFile(path, content);
}

std::string Section(const std::string& name, const std::string& md5, const std::string& savePath,
                    const std::string& version = "")
{
    return "[" + name + "]\nmd5=" + md5 + "\nSavePath=" + savePath + "\nVersion=" + version + "\n";
}

// Whether log holds a record whose message is exactly message: after the header's two spaces, up
// to the line feed the writer ends every record with.
bool LoggedWhole(const std::string& log, const std::string& message)
{
    return log.find("  " + message + "\n") != std::string::npos;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        installDir = FreshFolder(std::string("launcher_") + info->name());
        environment.desktop = AnsiToWideString(FreshFolder(std::string("desktop_") + info->name()));
    }

    void Serve(const std::string& relativeUrl, const std::string& content)
    {
        environment.files[kBase + relativeUrl] = content;
    }

    bool Requested(const std::string& relativeUrl) const
    {
        for (const std::string& url : environment.downloads) {
            if (url == kBase + relativeUrl)
                return true;
        }
        return false;
    }

    std::string Installed(const std::string& relative) const { return installDir + "\\" + relative; }
    std::string Pending(const std::string& relative) const { return installDir + "\\update\\" + relative; }

    std::string installDir;
    CFakeEnvironment environment;
};

TEST_F(LauncherTest, DownloadFetchesOnlyValidChangedFilesAndKeepsThoseWhoseMd5Matches)
{
    const std::string fresh = "fresh skin";
    const std::string same = "already installed";
    const std::string launcher = "next launcher";
    WriteWholeFile(Installed("same.dat"), same);
    Serve("TesselMgr.txt", Section("skin", Md5String(fresh), "skin\\main.xml") +
                               Section("same", Md5String(same), "same.dat") +
                               Section("short", Md5String(fresh).substr(1), "short.dat") +
                               Section("escape", Md5String(fresh), "..\\escape.dat") +
                               Section("drive", Md5String(fresh), "C:\\drive.dat") +
                               Section("corrupt", Md5String("what the manifest promised"), "corrupt.dat") +
                               Section("self", Md5String(launcher), "tesselMGRlauncher.EXE") +
                               // The second byte of "乗" in code page 936 is a backslash.
                               Section("cjk", Md5String(fresh), "目录\\乗.txt"));
    Serve("skin/main.xml", fresh);
    Serve("目录/乗.txt", fresh);
    Serve("corrupt.dat", "something else");
    Serve("tesselMGRlauncher.EXE", launcher);
    Serve("short.dat", fresh);
    Serve("../escape.dat", fresh);

    LogMark log;
    CLauncher(environment, installDir, kServer).DownloadNextUpdate();

    EXPECT_EQ(fresh, ReadWholeFile(Pending("skin\\main.xml")));
    EXPECT_EQ(launcher, ReadWholeFile(Pending("tesselMGRlauncher.EXE")));
    EXPECT_EQ(fresh, ReadWholeFile(Pending("目录\\乗.txt")));
    EXPECT_TRUE(Requested("corrupt.dat"));
    EXPECT_FALSE(FileExists(Pending("corrupt.dat")));
    for (const char* notFetched : {"same.dat", "short.dat", "../escape.dat", "C:/drive.dat"})
        EXPECT_FALSE(Requested(notFetched)) << notFetched;
    EXPECT_FALSE(FileExists(installDir + "\\escape.dat"));
    EXPECT_FALSE(FileExists(Pending("same.dat")));

    std::string text = log.NewText();
    EXPECT_TRUE(LoggedWhole(text, "[TesselMgrLauncher] 读取下载的配置文件项short为空.\n"));
    EXPECT_TRUE(LoggedWhole(text, "[TesselMgrLauncher] 读取下载的配置文件项escape为空.\n"));
    EXPECT_NE(std::string::npos, text.find("文件[" + std::string(kBase) + "corrupt.dat]MD5不一致，下载失败"));
    EXPECT_TRUE(LoggedWhole(text, "[TesselMgrLauncher] 文件" + Installed("same.dat") + " Md5与线上一致.\n"));
}

// Run only under code page 1252 (LC_ALL=C.UTF-8), where best fit spells the fullwidth "．．＼" as
// "..\": neither pass may write outside the installation.
TEST_F(LauncherTest, SavePathsThatBestFitWouldSpellAsParentFoldersStayInside)
{
    ASSERT_EQ(1252u, GetACP()) << "best fit makes no parent folder of these names in this code page";
    const std::string install = installDir + "\\outer\\install";
    CreateDirectoryTree(AnsiToWideString(install + "\\"));
    // A manifest in UTF-16 carries every character, whatever the ANSI code page.
    const std::wstring manifest = L"\xFEFF[escape]\r\nmd5=" + AnsiToWideString(Md5String("escaped")) +
                                  L"\r\nSavePath=\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3C" L"escape.dat\r\n";
    Serve("TesselMgr.txt", std::string(reinterpret_cast<const char*>(manifest.data()), manifest.size() * 2));
    // Where the best-fit spelling would fetch it from.
    Serve("..\\..\\escape.dat", "escaped");

    CLauncher launcher(environment, install, kServer);
    launcher.DownloadNextUpdate();
    launcher.ApplyPendingUpdate();

    EXPECT_FALSE(FileExists(installDir + "\\outer\\escape.dat"));
    EXPECT_FALSE(FileExists(installDir + "\\escape.dat"));
}

TEST_F(LauncherTest, VersionNotBelowTheManifestsSkipsTheDownload)
{
    // A file with a version resource: the system's own library.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::string library;
    WideToAnsi(std::wstring(system) + L"\\kernel32.dll", library);
    CopyFileA(library.c_str(), Installed("equal.dll").c_str(), FALSE);
    CopyFileA(library.c_str(), Installed("older.dll").c_str(), FALSE);
    std::wstring installedVersion = GetFileVersionString(AnsiToWideString(Installed("equal.dll")));
    ASSERT_FALSE(installedVersion.empty());
    std::string version;
    WideToAnsi(installedVersion, version);
    const std::string md5 = Md5String("newer build");
    Serve("TesselMgr.txt", Section("equal", md5, "equal.dll", version) + Section("older", md5, "older.dll", "999.0.0.0") +
                               Section("missing", md5, "missing.dll", version) + Section("plain", md5, "plain.dll"));

    LogMark log;
    CLauncher(environment, installDir, kServer).DownloadNextUpdate();

    EXPECT_FALSE(Requested("equal.dll"));
    EXPECT_TRUE(Requested("older.dll"));
    EXPECT_TRUE(Requested("missing.dll"));
    EXPECT_TRUE(Requested("plain.dll"));
    EXPECT_NE(std::string::npos, log.NewText().find(Installed("equal.dll") + "文件版本号不低于线上，不升级"));
}

TEST_F(LauncherTest, DownloadWipesTheUpdateFolderAndLeavesOnlyWhatTheManifestBrought)
{
    WriteWithFolders(Pending("stale\\old.dat"), "old");
    Serve("TesselMgr.txt", "; no sections\n");
    ASSERT_TRUE(FileExists(Pending("stale\\old.dat")));

    CLauncher(environment, installDir, kServer).DownloadNextUpdate();

    EXPECT_EQ(std::vector<std::string>{std::string(kBase) + "TesselMgr.txt"}, environment.downloads);
    EXPECT_FALSE(FileExists(Pending("stale\\old.dat")));
    EXPECT_TRUE(FileExists(Pending("TesselMgr.txt")));

    environment.files.clear();
    CLauncher(environment, installDir, kServer).DownloadNextUpdate();
    EXPECT_FALSE(FileExists(Pending("TesselMgr.txt")));
    EXPECT_TRUE(FileExists(installDir + "\\update"));
}

TEST_F(LauncherTest, ApplyInstallsValidEntriesButNeverTheLauncherItself)
{
    WriteWithFolders(Installed("TesselMgrLauncher.exe"), "running launcher");
    WriteWithFolders(Installed("skin\\main.xml"), "old skin");
    WriteWithFolders(Pending("skin\\main.xml"), "new skin");
    WriteWithFolders(Pending("TesselMgrLauncher.exe"), "next launcher");
    WriteWithFolders(Pending("short.dat"), "short");
    // The second byte of "誠" in code page 936 is a backslash.
    WriteWithFolders(Pending("誠\\a.txt"), "cjk");
    WriteWithFolders(Pending("TesselMgr.txt"),
                   Section("skin", Md5String("new skin"), "skin/main.xml") +
                       Section("self", Md5String("next launcher"), "TESSELMGRLAUNCHER.exe") +
                       Section("short", Md5String("short").substr(1), "short.dat") +
                       Section("escape", Md5String("x"), "../../outside.dat") +
                       Section("cjk", Md5String("cjk"), "誠/a.txt"));

    LogMark log;
    CLauncher(environment, installDir, kServer).ApplyPendingUpdate();

    EXPECT_EQ("new skin", ReadWholeFile(Installed("skin\\main.xml")));
    EXPECT_FALSE(FileExists(Pending("skin\\main.xml")));
    EXPECT_EQ("cjk", ReadWholeFile(Installed("誠\\a.txt")));
    EXPECT_FALSE(FileExists(Pending("誠\\a.txt")));
    EXPECT_EQ("running launcher", ReadWholeFile(Installed("TesselMgrLauncher.exe")));
    EXPECT_TRUE(FileExists(Pending("TesselMgrLauncher.exe")));
    EXPECT_FALSE(FileExists(Installed("short.dat")));
    std::string text = log.NewText();
    EXPECT_NE(std::string::npos, text.find("short.dat文件Md5数据异常，不升级"));
    EXPECT_NE(std::string::npos, text.find("../../outside.dat文件Md5数据异常，不升级"));
}

TEST_F(LauncherTest, ApplyNeverInstallsTheLauncherHoweverItsPathIsSpelled)
{
    WriteWithFolders(Installed("TesselMgrLauncher.exe"), "running launcher");
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameW(AnsiToWideString(Installed("TesselMgrLauncher.exe")).c_str(), shortPath, MAX_PATH));
    std::string shortName;
    WideToAnsi(PathFindFileNameW(shortPath), shortName);
    ASSERT_NE("TesselMgrLauncher.exe", shortName);
    const std::string spellings[] = {
        "./TesselMgrLauncher.exe", ".\\TesselMgrLauncher.exe", "TesselMgrLauncher.exe.", "TesselMgrLauncher.exe. .",
        "\"TesselMgrLauncher.exe \"", shortName,
    };
    for (const std::string& savePath : spellings) {
        WriteWholeFile(Installed("TesselMgrLauncher.exe"), "running launcher");
        WriteWithFolders(Pending("TesselMgrLauncher.exe"), "next launcher");
        WriteWithFolders(Pending("skin\\main.xml"), "new skin");
        WriteWithFolders(Pending("TesselMgr.txt"), Section("self", Md5String("next launcher"), savePath) +
                                                       Section("skin", Md5String("new skin"), "./skin/main.xml"));

        CLauncher(environment, installDir, kServer).ApplyPendingUpdate();

        EXPECT_EQ("running launcher", ReadWholeFile(Installed("TesselMgrLauncher.exe"))) << savePath;
        EXPECT_EQ("next launcher", ReadWholeFile(Pending("TesselMgrLauncher.exe"))) << savePath;
        EXPECT_EQ("new skin", ReadWholeFile(Installed("skin\\main.xml"))) << savePath;
    }
}

TEST_F(LauncherTest, ApplyInstallsOnlyCopiesWhoseMd5MatchesTheManifest)
{
    WriteWithFolders(Installed("whole.dat"), "old");
    WriteWithFolders(Installed("cut.dat"), "old");
    WriteWithFolders(Pending("whole.dat"), "whole file");
    WriteWithFolders(Pending("cut.dat"), "whole f");
    WriteWithFolders(Pending("TesselMgr.txt"), Section("whole", Md5String("whole file"), "whole.dat") +
                                                  Section("cut", Md5String("whole file"), "cut.dat") +
                                                  Section("absent", Md5String("absent"), "absent.dat"));

    LogMark log;
    CLauncher(environment, installDir, kServer).ApplyPendingUpdate();

    EXPECT_EQ("whole file", ReadWholeFile(Installed("whole.dat")));
    EXPECT_EQ("old", ReadWholeFile(Installed("cut.dat")));
    EXPECT_EQ("whole f", ReadWholeFile(Pending("cut.dat")));
    EXPECT_FALSE(FileExists(Installed("absent.dat")));
    std::string text = log.NewText();
    EXPECT_NE(std::string::npos, text.find("[TesselMgrLauncher] 文件" + Pending("cut.dat") + " Md5与配置不一致，不升级"));
    EXPECT_EQ(std::string::npos, text.find("absent.dat"));
}

TEST_F(LauncherTest, FolderHeldByAnUpdatingConsoleIsLeftAlone)
{
    WriteWithFolders(Pending("TesselMgr.zip"), "the console's package under transfer");
    Serve("TesselMgr.txt", Section("a", Md5String("a"), "a.dat"));
    Serve("a.dat", "a");
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The lock belongs to a thread: another thread stands for the console.
    std::thread console([&] {
        CUpdateFolderLock lock(1000);
        EXPECT_TRUE(lock.Held());
        SetEvent(taken);
        WaitForSingleObject(release, 30000);
    });
    WaitForSingleObject(taken, 10000);

    LogMark log;
    CLauncher(environment, installDir, kServer, 300).DownloadNextUpdate();
    EXPECT_TRUE(environment.downloads.empty());
    EXPECT_EQ("the console's package under transfer", ReadWholeFile(Pending("TesselMgr.zip")));
    EXPECT_NE(std::string::npos, log.NewText().find("[TesselMgrLauncher] 升级目录正被控制台使用，本次跳过"));

    SetEvent(release);
    console.join();
    CLauncher(environment, installDir, kServer, 300).DownloadNextUpdate();
    EXPECT_EQ("a", ReadWholeFile(Pending("a.dat")));
    CloseHandle(taken);
    CloseHandle(release);
}

TEST_F(LauncherTest, ApplyWithoutManifestOnlyLogs)
{
    LogMark log;
    CLauncher(environment, installDir, kServer).ApplyPendingUpdate();
    EXPECT_NE(std::string::npos, log.NewText().find("没有找到TesselMgr.txt文件"));
}

TEST_F(LauncherTest, ConsoleStartsFromTheInstallationWithTheLaunchersArgument)
{
    Serve("TesselMgr.txt", Section("a", Md5String("a"), "a.dat"));
    Serve("a.dat", "a");

    CLauncher(environment, installDir, kServer).Run();

    ASSERT_EQ(1u, environment.runs.size());
    EXPECT_EQ(installDir + "\\TesselMgr.exe", environment.runs[0].first);
    EXPECT_EQ("TesselMgrLauncher", environment.runs[0].second);
    EXPECT_EQ("a", ReadWholeFile(Pending("a.dat")));
    EXPECT_FALSE(FileExists(Installed("a.dat")));
}

TEST_F(LauncherTest, ConsoleThatDoesNotStartIsInstalledAndStartedOnceMore)
{
    Serve("TesselMgr.txt", Section("console", Md5String("console"), "TesselMgr.exe"));
    Serve("TesselMgr.exe", "console");
    environment.startResults = {false, false};

    CLauncher(environment, installDir, kServer).Run();

    EXPECT_EQ(2u, environment.runs.size());
    EXPECT_EQ("console", ReadWholeFile(Installed("TesselMgr.exe")));
}

TEST_F(LauncherTest, ShortcutIsCreatedOnlyWhenMissing)
{
    CoInitialize(nullptr);
    std::string desktop;
    WideToAnsi(environment.desktop, desktop);
    std::string link = desktop + "\\Tarvo控制台.lnk";

    CLauncher(environment, installDir, kServer).PrepareAppDir();
    ASSERT_TRUE(FileExists(link));
    LinkFields fields = LoadLink(AnsiToWideString(link));
    EXPECT_EQ(AnsiToWideString(Installed("TesselMgrLauncher.exe")), fields.path);
    EXPECT_EQ(L"", fields.arguments);
    EXPECT_EQ(AnsiToWideString(Installed("small.ico")), fields.icon);
    EXPECT_EQ(0, fields.iconIndex);
    EXPECT_EQ(AnsiToWideString(installDir), fields.workingDir);
    EXPECT_EQ(L"Tarvo控制台", fields.description);
    EXPECT_EQ(SW_SHOWNORMAL, fields.showCmd);

    WriteWholeFile(link, "changed by the user");
    CLauncher(environment, installDir, kServer).PrepareAppDir();
    EXPECT_EQ("changed by the user", ReadWholeFile(link));

    // Without a desktop folder no link is saved, not even where an empty folder name leads.
    environment.desktop.clear();
    CLauncher(environment, installDir, kServer).PrepareAppDir();
    EXPECT_FALSE(FileExists("\\Tarvo控制台.lnk"));
    CoUninitialize();
}

TEST_F(LauncherTest, SecondLauncherEndsWithOneAndDoesNothing)
{
    HANDLE held = CreateEventW(nullptr, FALSE, FALSE, L"Global\\[KQVNCM(D14A6E02-7BC9-4E85-9F3A-51C8B20E97D6)]");
    ASSERT_NE(nullptr, held);
    LogMark log;
    EXPECT_EQ(1, RunLauncher(environment, installDir, kServer));
    CloseHandle(held);
    EXPECT_TRUE(environment.runs.empty());
    EXPECT_TRUE(environment.downloads.empty());
    EXPECT_TRUE(LoggedWhole(log.NewText(), "[TesselMgrLauncher] Just allow one instance, exit!\n"));

    EXPECT_EQ(0, RunLauncher(environment, installDir, kServer));
    EXPECT_EQ(1u, environment.runs.size());
}

} // namespace
