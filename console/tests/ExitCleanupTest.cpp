/*
 * Runs the exit cleanup on real files in a temporary folder, while the steps that reach beyond
 * those files go to a recorder that only notes them. Each test lays out the folder, runs the
 * cleanup and then looks at which files remain, what they contain or which calls were noted. The
 * launcher tests also need a manifest whose digest and path decide whether the downloaded copy
 * replaces the installed one.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "ExitCleanup.h"
#include "Md5.h"
#include "TextConvert.h"

namespace {
// Notes each call as text with its argument, so that one vector comparison checks the order, the
// arguments and that nothing extra was called. No process is ended and no directory tree or
// service is removed.
class RecordingActions : public IExitCleanupActions {
public:
    std::vector<std::string> calls;
    // When set, the shutdown writes this file, as a page script it ends writes the browser's log.
    std::string logWrittenByShutdown;
    void EndPageCommands() override { calls.push_back("EndPageCommands"); }
    void KillTightVncViewers() override { calls.push_back("KillTightVncViewers"); }
    void ShutDownBrowserHost() override
    {
        calls.push_back("CEFShutDown");
        // Append mode creates the log if the cleanup has already deleted it, which is the case the
        // browser log test depends on.
        if (!logWrittenByShutdown.empty())
            std::ofstream(logWrittenByShutdown, std::ios::app) << "Uncaught Error: ended\n";
    }
    void UninitializeCom() override { calls.push_back("CoUninitialize"); }
    void DeleteDirectoryTree(const std::string& directory) override
    {
        calls.push_back("DeleteDirectoryTree " + directory);
    }
    void KillProcessInExeDir(const wchar_t* exeName) override
    {
        calls.push_back("KillProcessInExeDir " + Narrow(exeName));
    }
    void RemoveService(const wchar_t* serviceName) override
    {
        calls.push_back("RemoveService " + Narrow(serviceName));
    }

private:
    static std::string Narrow(const wchar_t* text)
    {
        std::string narrow;
        WideToAnsi(text, narrow);
        return narrow;
    }
};

// Every test gets a new fixture and so an empty call list, but the folder name depends only on the
// process id and is the same for all tests of a run.
class ExitCleanupTest : public testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        m_dir = std::string(temp) + "TarvoExitCleanup" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_dir.c_str(), nullptr);
        CreateDirectoryA((m_dir + "\\update").c_str(), nullptr);
    }
    void TearDown() override
    {
        // RemoveDirectoryA removes only empty directories, so a test that writes a file under a
        // new name must add it here, or the folder stays behind. For the same reason update goes
        // before its parent.
        for (const char* name : {"debug.log", "TesselMgrLauncher.exe", "update\\TesselMgrLauncher.exe",
                                 "update\\TesselMgr.txt", "KQVnc.dll", "KQVnc.ini", "KQRemoteLibrary.7Z", "7za.exe",
                                 "keep.txt"}) {
            DeleteFileA(Path(name).c_str());
        }
        RemoveDirectoryA(Path("update").c_str());
        RemoveDirectoryA(m_dir.c_str());
    }

    std::string Path(const std::string& name) const { return m_dir + "\\" + name; }
    void Write(const std::string& name, const std::string& content) const
    {
        // The temporary stream closes at the end of the statement, so the cleanup never meets a
        // file still held open by the test. Binary mode keeps the bytes equal to those the digest
        // is taken from.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const
    {
        // A missing file reads as an empty string, so comparing with a non-empty text also proves
        // that the file exists.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The manifest the launcher downloaded, with one entry.
    void Manifest(const std::string& md5, const std::string& savePath) const
    {
        Write("update\\TesselMgr.txt", "[launcher]\r\nmd5=" + md5 + "\r\nSavePath=" + savePath + "\r\n");
    }
    // A launcher copy that the manifest lists.
    void VerifiedCopy(const std::string& content) const
    {
        Write("update\\TesselMgrLauncher.exe", content);
        Manifest(Md5String(content), "TesselMgrLauncher.exe");
    }
    bool Exists(const std::string& name) const
    {
        return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // The module path always lies in the test folder, whatever exeDir is. lstrcpynW cuts a longer
    // path to fit and still terminates it.
    void Run(const std::string& exeDir)
    {
        std::wstring module;
        AnsiToWide(Path("TesselMgr.exe"), module);
        wchar_t buffer[2048] = {};
        lstrcpynW(buffer, module.c_str(), 2048);
        CleanupOnExit(buffer, exeDir, m_actions);
    }

    std::string m_dir;
    RecordingActions m_actions;
};

TEST_F(ExitCleanupTest, RunsEveryStepInOrderAndDeletesTheLeftovers)
{
    Write("debug.log", "cef");
    VerifiedCopy("new launcher");
    Write("TesselMgrLauncher.exe", "old launcher");
    for (const char* name : {"KQVnc.dll", "KQVnc.ini", "KQRemoteLibrary.7Z", "7za.exe", "keep.txt"})
        Write(name, "x");

    Run(m_dir);

    EXPECT_FALSE(Exists("debug.log"));
    EXPECT_EQ("new launcher", Read("TesselMgrLauncher.exe"));
    EXPECT_FALSE(Exists("update\\TesselMgrLauncher.exe"));
    for (const char* name : {"KQVnc.dll", "KQVnc.ini", "KQRemoteLibrary.7Z", "7za.exe"})
        EXPECT_FALSE(Exists(name)) << name;
    EXPECT_TRUE(Exists("keep.txt"));
    // The directory trees appear only as noted calls, so neither has to exist in the test folder.
    const std::vector<std::string> expected = {
        "EndPageCommands",
        "KillTightVncViewers",
        "CEFShutDown",
        "CoUninitialize",
        "DeleteDirectoryTree " + m_dir + "\\log\\KQvnc",
        "KillProcessInExeDir XTService.exe",
        "KillProcessInExeDir XT.exe",
        "KillProcessInExeDir XTUI.exe",
        "DeleteDirectoryTree " + m_dir + "\\KQRemoteLibrary",
        "RemoveService XT800SDKService",
    };
    EXPECT_EQ(expected, m_actions.calls);
}

TEST_F(ExitCleanupTest, BrowserLogWrittenWhileTheBrowserShutsDownIsDeletedToo)
{
    // No debug.log exists before the run; the shutdown step creates it. The test therefore passes
    // only if a deletion follows the shutdown.
    m_actions.logWrittenByShutdown = Path("debug.log");
    Run(m_dir);
    EXPECT_FALSE(Exists("debug.log"));
}

TEST_F(ExitCleanupTest, LockedLauncherKeepsBothCopies)
{
    VerifiedCopy("new launcher");
    Write("TesselMgrLauncher.exe", "old launcher");
    // A running launcher keeps its file open without write sharing.
    HANDLE running = CreateFileA(Path("TesselMgrLauncher.exe").c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, running);

    Run(m_dir);
    // Held until the cleanup is over so that the replacement fails, and released before TearDown,
    // which could not delete the file while this handle is open.
    CloseHandle(running);

    EXPECT_EQ("old launcher", Read("TesselMgrLauncher.exe"));
    EXPECT_EQ("new launcher", Read("update\\TesselMgrLauncher.exe"));
}

// A copy replaces the launcher only if its digest matches the manifest, in either letter case, and
// the entry names that file. The cut copy is "the whole n", 11 of 23 characters, under the digest
// of the full text; the invalid entry lacks the first character of its digest.
TEST_F(ExitCleanupTest, OnlyACopyWithTheManifestsDigestReplacesTheLauncher)
{
    const std::string whole = "the whole next launcher";
    const std::string digest = Md5String(whole);
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string copy;
        std::string md5; // empty: no manifest
        const char* savePath;
        bool replaces;
    } cases[] = {
        {"listed", whole, digest, "TesselMgrLauncher.exe", true},
        {"case and dot", whole, upper, "./tesselmgrLAUNCHER.exe", true},
        {"cut in the middle", whole.substr(0, whole.size() / 2), digest, "TesselMgrLauncher.exe", false},
        {"no manifest", whole, "", "", false},
        {"listed for another file", whole, digest, "other\\TesselMgrLauncher.exe", false},
        {"invalid entry", whole, digest.substr(1), "TesselMgrLauncher.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("TesselMgrLauncher.exe", "installed launcher");
        Write("update\\TesselMgrLauncher.exe", c.copy);
        // Without this, "no manifest" could find the entry of the case before it, which lists the
        // digest of the same whole copy, and the launcher would be replaced.
        DeleteFileA(Path("update\\TesselMgr.txt").c_str());
        if (!c.md5.empty())
            Manifest(c.md5, c.savePath);

        Run(m_dir);

        EXPECT_EQ(c.replaces ? c.copy : "installed launcher", Read("TesselMgrLauncher.exe"));
        // An accepted copy is gone from update afterwards, while a refused one stays there.
        EXPECT_EQ(!c.replaces, Exists("update\\TesselMgrLauncher.exe"));
    }
}

TEST_F(ExitCleanupTest, NoLauncherUpdateLeavesTheInstalledOne)
{
    Write("TesselMgrLauncher.exe", "old launcher");
    Run(m_dir);
    EXPECT_EQ("old launcher", Read("TesselMgrLauncher.exe"));
}

TEST_F(ExitCleanupTest, EmptyDirectoryDeletesNothingButStillEndsTheTools)
{
    wchar_t bare[2048] = L"TesselMgr.exe";
    // Called directly because Run would supply a module path with a folder. Compared with the full
    // list, only the two DeleteDirectoryTree calls are absent, as their paths start from the
    // directory.
    CleanupOnExit(bare, "", m_actions);
    const std::vector<std::string> expected = {
        "EndPageCommands",
        "KillTightVncViewers",
        "CEFShutDown",
        "CoUninitialize",
        "KillProcessInExeDir XTService.exe",
        "KillProcessInExeDir XT.exe",
        "KillProcessInExeDir XTUI.exe",
        "RemoveService XT800SDKService",
    };
    EXPECT_EQ(expected, m_actions.calls);
}
}
