// The self-update against the stand-in web service (announcements) and the stand-in package
// server. The test executable's folder stands for the installation.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Files.h"
#include "Http.h"
#include "Md5.h"
#include "SelfUpdate.h"
#include "StandInService.h"
#include "TestFiles.h"
#include "TextConvert.h"
#include "UpdateFolderLock.h"

namespace {

const char kVersion[] = "2.1.8.8";
const DWORD kShortWaitMs = 300;

std::string PeerBase(const char* kind)
{
    const char* base = getenv((std::string("TARVO_PEER_") + kind).c_str());
    return base ? base : "";
}

// Escapes a JSON string member's value (the texts here hold no control characters).
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void Announce(const std::string& version, const std::string& md5, const std::string& url,
              const std::string& utf8Msg, int force)
{
    ScriptAnswer("clientapi/update",
                 JsonAnswer(R"({"status":200,"data":{"msg":)" + Quoted(utf8Msg) + R"(,"file_md5":)" + Quoted(md5) +
                            R"(,"version":)" + Quoted(version) + R"(,"download":)" + Quoted(url) +
                            R"(,"force":)" + std::to_string(force) + "}}"));
}

// Answers every question with one button and records what the update asked of the window.
class CAnsweringHost : public ISelfUpdateHost {
public:
    explicit CAnsweringHost(int answer = IDOK) : m_answer(answer) {}
    int Ask(const std::string& text, UINT buttons) override
    {
        events.push_back("ask");
        questions.push_back(text);
        asked = buttons;
        return m_answer;
    }
    void CloseMainWindow() override { events.push_back("close"); }
    void StartUpdatedConsole() override { events.push_back("restart"); }

    std::vector<std::string> events;
    std::vector<std::string> questions;
    UINT asked = 0xFFFF;

private:
    int m_answer;
};

class SelfUpdateTest : public StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        exeDir = GetExeDir();
        packages = exeDir + "\\packages";
    }

    // Writes a package the peer serves under /files/<name>; returns its digest.
    std::string Package(const std::string& name, const std::vector<ZipItem>& items)
    {
        MakeZip(packages + "\\" + name, items);
        return Md5File(packages + "\\" + name);
    }

    std::string Url(const char* kind, const std::string& route, const std::string& name) const
    {
        return PeerBase(kind) + "/" + route + "/" + name;
    }

    int Hits(const std::string& route, const std::string& name) const
    {
        std::string count;
        HttpGet("hits/" + route + "/" + name, PeerBase("HTTP"), count);
        return atoi(count.c_str());
    }

    SelfUpdateOutcome Run(ISelfUpdateHost& host, DWORD folderWaitMs = kShortWaitMs)
    {
        return RunSelfUpdate(host, kVersion, folderWaitMs);
    }

    std::string Installed(const std::string& relative) const { return exeDir + "\\" + relative; }

    // No package, partial download or extraction folder stays behind.
    void ExpectCleanUpdateFolder() const
    {
        EXPECT_FALSE(FileExists(exeDir + "\\update\\TesselMgr.zip"));
        EXPECT_FALSE(FileExists(exeDir + "\\update\\TesselMgr.zip.part"));
        EXPECT_FALSE(FileExists(exeDir + "\\update\\TesselMgr"));
    }

    std::string exeDir;
    std::string packages;
};

TEST(RelativeToFolderTest, OnlyTheLeadingFolderIsRemoved)
{
    struct Case {
        const char* path;
        bool below;
        const char* relative;
    } cases[] = {
        {"C:\\t\\update\\TesselMgr\\a.txt", true, "\\a.txt"},
        {"C:\\t\\update\\TesselMgr\\skin\\\\b.xml", true, "\\skin\\\\b.xml"},
        // An installation on a share: the folder's text can come again inside the name.
        {"\\\\nas\\t\\update\\TesselMgr\\x\\\\nas\\t\\update\\TesselMgr\\c.txt", true,
         "\\x\\\\nas\\t\\update\\TesselMgr\\c.txt"},
        {"C:\\t\\update\\TesselMgr2\\d.txt", false, ""},
        {"C:\\t\\update\\TesselMgr", false, ""},
        {"C:\\other\\e.txt", false, ""},
    };
    for (const Case& c : cases) {
        std::string folder = c.path[0] == '\\' ? "\\\\nas\\t\\update\\TesselMgr" : "C:\\t\\update\\TesselMgr";
        std::string relative;
        EXPECT_EQ(c.below, RelativeToFolder(c.path, folder, relative)) << c.path;
        EXPECT_EQ(c.relative, relative) << c.path;
    }
}

// Run only under code page 1252 (LC_ALL=C.UTF-8), where best fit spells the fullwidth "．．＼" as
// "..\": no package item may lead an installed file out of the installation.
TEST(SelfUpdateBestFitTest, ItemNamesThatBestFitWouldSpellAsParentFoldersStayInside)
{
    ASSERT_EQ(1252u, GetACP()) << "best fit makes no parent folder of these names in this code page";
    const std::string root = FreshFolder("selfupdate-bestfit");
    const std::string installation = root + "\\install";
    CreateDirectoryA(installation.c_str(), nullptr);
    CreateDirectoryA((installation + "\\update").c_str(), nullptr);
    // Read as "x\..\..\TesselMgr\p.txt" the second item is the first one (a name read as
    // beginning with "." would be skipped), and its target is one folder above the installation.
    const std::string package = installation + "\\update\\TesselMgr.zip";
    MakeZip(package, {{"p.txt", "payload"}, {u8"x＼．．＼．．＼TesselMgr＼p.txt", "payload", false, true}});
    UpdateAnnouncement announcement;
    announcement.download = "http://unused.test/TesselMgr.zip";
    announcement.fileMd5 = Md5File(package);
    announcement.version = "2.1.9.0";
    CAnsweringHost host;

    EXPECT_EQ(kSelfUpdateRestarted, CSelfUpdate(host, installation, kVersion, kShortWaitMs).Apply(announcement));

    EXPECT_EQ("payload", ReadWholeFile(installation + "\\p.txt"));
    EXPECT_FALSE(FileExists(root + "\\TesselMgr\\p.txt"));
}

TEST_F(SelfUpdateTest, VersionAndAnswersDecideWhetherThePackageIsInstalled)
{
    struct Case {
        const char* name;
        const char* version;
        const char* msg; // UTF-8
        int force;
        int answer;
        UINT asked; // 0xFFFF: no question
        SelfUpdateOutcome outcome;
        std::vector<std::string> events;
    } cases[] = {
        {"own", "2.1.8.8", u8"更新", 0, IDYES, 0xFFFF, kSelfUpdateNotAnnounced, {}},
        {"older", "2.1.7.20", "", 1, IDOK, 0xFFFF, kSelfUpdateNotAnnounced, {}},
        {"silent", "2.1.8.10", "", 1, IDCANCEL, 0xFFFF, kSelfUpdateRestarted, {"restart", "close"}},
        {"forcedok", "2.1.9", u8"必须更新", 1, IDOK, MB_OKCANCEL, kSelfUpdateRestarted, {"ask", "restart", "close"}},
        {"forcedno", "2.1.9", u8"必须更新", 1, IDCANCEL, MB_OKCANCEL, kSelfUpdateRefused, {"ask", "close"}},
        {"optyes", "3.0", u8"可选更新", 0, IDYES, MB_YESNO, kSelfUpdateRestarted, {"ask", "restart", "close"}},
        {"optno", "3.0", u8"可选更新", 0, IDNO, MB_YESNO, kSelfUpdateDeclined, {"ask"}},
        {"force2", "3.0", u8"可选更新", 2, IDOK, MB_YESNO, kSelfUpdateDeclined, {"ask"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = std::string(c.name) + ".zip";
        const std::string file = std::string("table\\") + c.name + ".txt";
        std::string md5 = Package(zip, {{std::string("table/") + c.name + ".txt", std::string("new ") + c.name}});
        Announce(c.version, md5, Url("HTTP", "files", zip), c.msg, c.force);
        CAnsweringHost host(c.answer);

        EXPECT_EQ(c.outcome, Run(host));

        EXPECT_EQ(c.events, host.events);
        EXPECT_EQ(c.asked, host.asked);
        bool installs = c.outcome == kSelfUpdateRestarted;
        EXPECT_EQ(installs ? 1 : 0, Hits("files", zip));
        EXPECT_EQ(installs, FileExists(Installed(file)));
        ExpectCleanUpdateFolder();
    }
}

TEST_F(SelfUpdateTest, QuestionShowsTheAnnouncedTextInTheAnsiCodePage)
{
    std::string md5 = Package("question.zip", {{"question.txt", "q"}});
    Announce("2.2", md5, Url("HTTP", "files", "question.zip"), u8"发现新版本，是否更新？", 0);
    CAnsweringHost host(IDNO);
    Run(host);
    ASSERT_EQ(1u, host.questions.size());
    EXPECT_EQ("发现新版本，是否更新？", host.questions[0]);
}

TEST_F(SelfUpdateTest, EveryFileGoesToItsRelativePathAndOnlyChangedOnesCount)
{
    WriteWholeFile(Installed("same.txt"), "unchanged");
    // The second byte of "誠" in code page 936 is a backslash.
    std::string md5 = Package("tree.zip", {{"same.txt", "unchanged"},
                                           {"skin/", "", true},
                                           {"skin/main.xml", "<new/>"},
                                           {"skin/deep/deeper/icon.png", "png"},
                                           {"誠/a.txt", "cjk"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "tree.zip"), "", 0);
    CAnsweringHost host;
    LogMark log;

    EXPECT_EQ(kSelfUpdateRestarted, Run(host));

    EXPECT_EQ("<new/>", ReadWholeFile(Installed("skin\\main.xml")));
    EXPECT_EQ("png", ReadWholeFile(Installed("skin\\deep\\deeper\\icon.png")));
    EXPECT_EQ("cjk", ReadWholeFile(Installed("誠\\a.txt")));
    std::string text = log.NewText();
    EXPECT_NE(std::string::npos, text.find("本次升级[4]个文件,[3]个文件需要升级,[1]个文件不需要升级")) << text;
    EXPECT_NE(std::string::npos, text.find("DownFile url=" + Url("HTTP", "files", "tree.zip") + ",md5=,err=No error"))
        << text;
    ExpectCleanUpdateFolder();
}

TEST_F(SelfUpdateTest, IdenticalPackageNeedsNoRestartAndLeavesNothingBehind)
{
    WriteWholeFile(Installed("ident1.txt"), "one");
    CreateDirectoryA(Installed("identdir").c_str(), nullptr);
    WriteWholeFile(Installed("identdir\\ident2.txt"), "two");
    std::string md5 = Package("ident.zip", {{"ident1.txt", "one"}, {"identdir/ident2.txt", "two"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "ident.zip"), "", 0);
    CAnsweringHost host;
    LogMark log;

    EXPECT_EQ(kSelfUpdateNoChange, Run(host));

    EXPECT_TRUE(host.events.empty());
    EXPECT_NE(std::string::npos, log.NewText().find("本次升级[2]个文件,[0]个文件需要升级,[2]个文件不需要升级"));
    ExpectCleanUpdateFolder();
}

TEST_F(SelfUpdateTest, PackageAlreadyThereWithTheRightDigestIsNotDownloadedAgain)
{
    std::string md5 = Package("present.zip", {{"present.txt", "from the earlier download"}});
    EnsureDirectory(exeDir + "\\update");
    CopyFileA((packages + "\\present.zip").c_str(), (exeDir + "\\update\\TesselMgr.zip").c_str(), FALSE);
    // The announced digest is compared without regard to case.
    for (char& c : md5)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    Announce("2.1.9.0", md5, Url("HTTP", "files", "present.zip"), "", 0);
    CAnsweringHost host;
    LogMark log;

    EXPECT_EQ(kSelfUpdateRestarted, Run(host));

    EXPECT_EQ(0, Hits("files", "present.zip"));
    EXPECT_EQ(std::string::npos, log.NewText().find("DownFile"));
    EXPECT_EQ("from the earlier download", ReadWholeFile(Installed("present.txt")));
    ExpectCleanUpdateFolder();
}

TEST_F(SelfUpdateTest, CutOrUnverifiedDownloadsInstallNothing)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* route;
        bool digestMatches;
        bool installs;
        const char* err; // nullptr: not looked at
    } cases[] = {
        {"cut", "HTTP", "cut", true, false, nullptr},
        {"wrongdigest", "HTTP", "files", false, false, nullptr},
        {"untrusted", "UNKNOWN_CA", "files", true, false, nullptr},
        {"otherhost", "WRONG_HOST", "files", true, false, nullptr},
        {"tls", "HTTPS", "files", true, true, "No error"},
        // settings.ini: DownloadTimeLimit=8, DownloadSizeLimit=32 (MB); 2 KB a second for 20 s,
        // and up to 64 MB as fast as it goes.
        {"trickle", "HTTP", "trickle/20", true, false, "Timeout was reached"},
        {"endless", "HTTP", "endless", true, false, "Maximum file size exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = std::string(c.name) + ".zip";
        const std::string file = std::string("transfer_") + c.name + ".txt";
        // Large enough that half of it is a real partial transfer.
        std::string content(256 * 1024, 'x');
        for (size_t i = 0; i < content.size(); i += 7)
            content[i] = static_cast<char>(rand());
        std::string md5 = Package(zip, {{file, content}});
        // A stale package of another digest goes before the download.
        EnsureDirectory(exeDir + "\\update");
        WriteWholeFile(exeDir + "\\update\\TesselMgr.zip", "stale");
        Announce("2.1.9.0", c.digestMatches ? md5 : Md5String("another package"), Url(c.kind, c.route, zip), "", 0);
        CAnsweringHost host;
        LogMark log;

        EXPECT_EQ(c.installs ? kSelfUpdateRestarted : kSelfUpdateBadPackage, Run(host));

        EXPECT_EQ(c.installs, FileExists(Installed(file)));
        std::string text = log.NewText();
        EXPECT_NE(std::string::npos, text.find("DownFile url=" + Url(c.kind, c.route, zip) + ",md5=" +
                                               Md5String("stale") + ",err=" + (c.err ? c.err : "")))
            << text;
        EXPECT_EQ(!c.installs, text.find("下载文件:" + exeDir + "\\update\\TesselMgr.zipMd5校验失败") !=
                                   std::string::npos);
        ExpectCleanUpdateFolder();
    }
}

TEST_F(SelfUpdateTest, HostileOrEmptyPackageInstallsNothing)
{
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        SelfUpdateOutcome outcome;
        const char* logLine;
    } cases[] = {
        {"hostile", {{"hostile_first.txt", "would be installed"}, {"../../hostile_escape.txt", "outside"}},
         kSelfUpdateBadArchive, "升级包解压失败[-2],不升级"},
        {"drive", {{"drive_first.txt", "would be installed"}, {"C:/drive_escape.txt", "outside"}},
         kSelfUpdateBadArchive, "升级包解压失败[-2],不升级"},
        {"folders", {{"onlyfolder/", "", true}}, kSelfUpdateEmpty, "读取文件为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = std::string(c.name) + ".zip";
        std::string md5 = Package(zip, c.items);
        Announce("2.1.9.0", md5, Url("HTTP", "files", zip), "", 0);
        CAnsweringHost host;
        LogMark log;

        EXPECT_EQ(c.outcome, Run(host));

        EXPECT_TRUE(host.events.empty());
        for (const ZipItem& item : c.items)
            EXPECT_FALSE(FileExists(Installed(item.name))) << item.name;
        EXPECT_NE(std::string::npos, log.NewText().find(c.logLine));
        ExpectCleanUpdateFolder();
    }
    char parent[MAX_PATH] = {};
    GetFullPathNameA((exeDir + "\\..\\..").c_str(), MAX_PATH, parent, nullptr);
    EXPECT_FALSE(FileExists(std::string(parent) + "\\hostile_escape.txt"));
    EXPECT_FALSE(FileExists("C:\\drive_escape.txt"));
}

TEST_F(SelfUpdateTest, LeftoversOfAnEarlierExtractionAreNotInstalled)
{
    CreateDirectoryTree(AnsiToWideString(exeDir + "\\update\\TesselMgr\\"));
    WriteWholeFile(exeDir + "\\update\\TesselMgr\\leftover.txt", "from an earlier run");
    std::string md5 = Package("fresh.zip", {{"fresh.txt", "fresh"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "fresh.zip"), "", 0);
    CAnsweringHost host;

    EXPECT_EQ(kSelfUpdateRestarted, Run(host));

    EXPECT_TRUE(FileExists(Installed("fresh.txt")));
    EXPECT_FALSE(FileExists(Installed("leftover.txt")));
    ExpectCleanUpdateFolder();
}

TEST_F(SelfUpdateTest, UpdateFolderHeldByTheLauncherIsLeftAlone)
{
    std::string md5 = Package("waited.zip", {{"waited.txt", "waited"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "waited.zip"), "", 0);
    EnsureDirectory(exeDir + "\\update");
    WriteWholeFile(exeDir + "\\update\\TesselMgr.zip", "the launcher's file under transfer");
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The mutex belongs to a thread: another thread stands for the launcher.
    std::thread launcher([&] {
        CUpdateFolderLock lock(kShortWaitMs);
        EXPECT_TRUE(lock.Held());
        SetEvent(taken);
        WaitForSingleObject(release, 30000);
    });
    WaitForSingleObject(taken, 10000);
    CAnsweringHost host;

    EXPECT_EQ(kSelfUpdateFolderBusy, Run(host));
    EXPECT_EQ(0, Hits("files", "waited.zip"));
    EXPECT_EQ("the launcher's file under transfer", ReadWholeFile(exeDir + "\\update\\TesselMgr.zip"));

    SetEvent(release);
    launcher.join();
    EXPECT_EQ(kSelfUpdateRestarted, Run(host));
    EXPECT_TRUE(FileExists(Installed("waited.txt")));
    CloseHandle(taken);
    CloseHandle(release);
}

// A launcher whose download trickles keeps the folder only until its download time limit (8 s
// here), and the console waits that long.
TEST_F(SelfUpdateTest, FolderIsWaitedForWhileTheLauncherDownloadsWithinItsLimit)
{
    std::string md5 = Package("after.zip", {{"after_launcher.txt", "after"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "after.zip"), "", 0);
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::string launcherErr;
    std::thread launcher([&] {
        CUpdateFolderLock lock(kShortWaitMs);
        EXPECT_TRUE(lock.Held());
        SetEvent(taken);
        launcherErr = DownloadFile(Url("HTTP", "trickle/20", "launcher-file"), exeDir + "\\update\\launcher.part");
    });
    WaitForSingleObject(taken, 10000);
    CAnsweringHost host;
    const ULONGLONG start = GetTickCount64();

    EXPECT_EQ(kSelfUpdateRestarted, Run(host, UpdateFolderWaitMs()));

    EXPECT_LT(GetTickCount64() - start, 13000u) << "the launcher's download outlived its limit";
    EXPECT_TRUE(FileExists(Installed("after_launcher.txt")));
    launcher.join();
    EXPECT_EQ("Timeout was reached", launcherErr);
    DeleteFileA((exeDir + "\\update\\launcher.part").c_str());
    CloseHandle(taken);
}

TEST_F(SelfUpdateTest, ReplacedTrayProgramIsEnded)
{
    const std::string tray = Installed("TXLServiceTray.exe");
    std::string probe = ReadWholeFile(Installed("TarvoProbe.exe"));
    ASSERT_FALSE(probe.empty());
    WriteWholeFile(tray, probe);
    HANDLE running = StartProgram(tray, "sleep 60000");
    ASSERT_NE(nullptr, running);
    ASSERT_TRUE(WaitForFile(tray + ".cmdline", 10000));
    std::string md5 = Package("tray.zip", {{"TXLServiceTray.exe", probe + "next version"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "tray.zip"), "", 0);
    CAnsweringHost host;

    EXPECT_EQ(kSelfUpdateRestarted, Run(host));

    EXPECT_TRUE(Ends(running, 10000));
    EXPECT_EQ(probe + "next version", ReadWholeFile(tray));
    CloseHandle(running);
}

// Replaces this very test program on disk: keep it last.
TEST_F(SelfUpdateTest, RunningConsoleIsMovedAsideAndReplaced)
{
    char self[MAX_PATH * 2] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH * 2);
    const std::string selfPath = self;
    const std::string name = selfPath.substr(selfPath.find_last_of('\\') + 1);
    const std::string original = ReadWholeFile(selfPath);
    std::string md5 = Package("console.zip", {{name, original + "next version"}});
    Announce("2.1.9.0", md5, Url("HTTP", "files", "console.zip"), "", 0);
    CAnsweringHost host;

    EXPECT_EQ(kSelfUpdateRestarted, Run(host));

    EXPECT_EQ(original + "next version", ReadWholeFile(selfPath));
    EXPECT_EQ(original, ReadWholeFile(exeDir + "\\temp\\" + name));
    EXPECT_EQ((std::vector<std::string>{"restart", "close"}), host.events);
}

} // namespace
