#include <gtest/gtest.h>

#include <thread>

#include "FileUpdater.h"
#include "Files.h"
#include "Md5.h"
#include "Processes.h"
#include "TextConvert.h"
#include "TestFiles.h"
#include "Versions.h"

namespace {

class FileUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = FreshFolder(std::string("update-") + test->name());
        m_new = m_folder + "\\new";
        m_installed = m_folder + "\\installed";
        CreateDirectoryA(m_new.c_str(), nullptr);
        CreateDirectoryA(m_installed.c_str(), nullptr);
    }

    std::string Probe(const std::string& version, const std::string& where, const std::string& name)
    {
        std::string path = where + "\\" + name;
        std::string source = HelperPath(version.empty() ? "TarvoProbe.exe" : "TarvoProbe_" + version + ".exe");
        CopyFileA(source.c_str(), path.c_str(), FALSE);
        return path;
    }

    // A new file "new" and an installed file "old" of that name.
    void MakePair(const std::string& name)
    {
        m_newFile = m_new + "\\" + name;
        m_installedFile = m_installed + "\\" + name;
        WriteWholeFile(m_newFile, "new");
        WriteWholeFile(m_installedFile, "old");
    }

    std::string m_folder, m_new, m_installed;
    std::string m_newFile, m_installedFile;
};

HANDLE Hold(const std::string& path, DWORD sharing)
{
    return CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
}

// As a running program holds its image: copying over it fails, renaming it does not.
const DWORD kLikeARunningImage = FILE_SHARE_READ | FILE_SHARE_DELETE;

TEST_F(FileUpdaterTest, MissingNewFileIsNotNeededAndSilent)
{
    LogMark mark;
    EXPECT_EQ(kUpdateNotNeeded, UpdateFile(m_new + "\\absent.exe", m_installed + "\\absent.exe", false));
    EXPECT_EQ("", mark.NewText());
}

TEST_F(FileUpdaterTest, VersionsAndDigestsDecide)
{
    struct Case {
        const char* what;
        const char* newVersion;
        const char* installedVersion;
        int result;
        const char* logged;
    } cases[] = {
        {"older new file", "1_2_3_4", "1_2_3_10", kUpdateNotNeeded, "本地文件版本不低于线上,不更新[1.2.3.4,1.2.3.10]"},
        {"newer new file", "1_2_3_10", "1_2_3_4", kUpdateDone, "文件更新成功["},
        {"1.0.0.1 lets the digests decide", "1_0_0_1", "1_2_3_10", kUpdateDone, "文件更新成功["},
        {"installed 1.0.0.1", "1_2_3_4", "1_0_0_1", kUpdateDone, "文件更新成功["},
        {"no version resource", "", "1_2_3_4", kUpdateDone, "文件更新成功["},
        {"same version, same digest", "1_2_3_4", "1_2_3_4", kUpdateNotNeeded, "本地文件版本不低于线上"},
        {"no versions, same digest", "", "", kUpdateNotNeeded, "MD5一致，不更新"},
    };
    for (const Case& c : cases) {
        std::string newFile = Probe(c.newVersion, m_new, "app.exe");
        std::string installed = Probe(c.installedVersion, m_installed, "app.exe");
        std::string before = Md5File(installed);
        LogMark mark;
        EXPECT_EQ(c.result, UpdateFile(newFile, installed, false)) << c.what;
        std::string logged = mark.NewText();
        EXPECT_NE(std::string::npos, logged.find(c.logged)) << c.what << "\n" << logged;
        if (c.result == kUpdateNotNeeded) {
            EXPECT_NE(std::string::npos, logged.find("文件不需要更新[" + newFile + "," + installed + "]")) << c.what;
        }
        EXPECT_EQ(c.result == kUpdateDone ? Md5File(newFile) : before, Md5File(installed)) << c.what;
    }
}

TEST_F(FileUpdaterTest, MissingInstalledFileIsCreatedWithItsFolders)
{
    std::string newFile = m_new + "\\data.bin";
    WriteWholeFile(newFile, "payload");
    std::string installed = m_installed + "\\deep\\er\\data.bin";
    LogMark mark;
    EXPECT_EQ(kUpdateDone, UpdateFile(newFile, installed, false));
    EXPECT_EQ("payload", ReadWholeFile(installed));
    EXPECT_NE(std::string::npos, mark.NewText().find("文件更新成功[" + newFile + "," + installed + "]\n"));
}

TEST_F(FileUpdaterTest, DoubledBackslashesAndReadOnlyTargetsAreHandled)
{
    WriteWholeFile(m_new + "\\a.txt", "new");
    WriteWholeFile(m_installed + "\\a.txt", "old");
    SetFileAttributesA((m_installed + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string doubledNew = m_folder + "\\\\new\\\\\\\\a.txt";
    std::string doubledInstalled = m_folder + "\\\\installed\\\\a.txt";
    EXPECT_EQ(kUpdateDone, UpdateFile(doubledNew, doubledInstalled, false));
    EXPECT_EQ("new", ReadWholeFile(m_installed + "\\a.txt"));
}

TEST_F(FileUpdaterTest, DoubleByteCharacterEndingInABackslashKeepsTheSeparatorAfterIt)
{
    // In code page 936 the second byte of "誠" is 0x5C: "誠\a.txt" holds no doubled backslash.
    CreateDirectoryA((m_new + "\\誠").c_str(), nullptr);
    WriteWholeFile(m_new + "\\誠\\a.txt", "new");
    LogMark mark;
    EXPECT_EQ(kUpdateDone, UpdateFile(m_new + "\\誠\\a.txt", m_installed + "\\\\誠\\a.txt", false));
    EXPECT_EQ("new", ReadWholeFile(m_installed + "\\誠\\a.txt"));
    EXPECT_FALSE(FileExists(m_installed + "\\誠a.txt"));
    EXPECT_NE(std::string::npos,
              mark.NewText().find("文件更新成功[" + m_new + "\\誠\\a.txt," + m_installed + "\\誠\\a.txt]"));
    // The same file again is not needed: it is found where it was installed.
    EXPECT_EQ(kUpdateNotNeeded, UpdateFile(m_new + "\\誠\\a.txt", m_installed + "\\誠\\a.txt", false));
}

TEST_F(FileUpdaterTest, UnreadableNewFileFails)
{
    MakePair("locked.txt");
    const std::string& newFile = m_newFile;
    HANDLE lock = Hold(newFile, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    LogMark mark;
    EXPECT_EQ(kUpdateFailed, UpdateFile(newFile, m_installed + "\\locked.txt", false));
    CloseHandle(lock);
    std::string logged = mark.NewText();
    EXPECT_NE(std::string::npos, logged.find("升级文件MD5获取失败，判定更新失败\n"));
    EXPECT_NE(std::string::npos, logged.find("文件更新失败[" + newFile + "," + m_installed + "\\locked.txt]\n"));
    EXPECT_EQ("old", ReadWholeFile(m_installed + "\\locked.txt"));
}

TEST_F(FileUpdaterTest, FileThatCannotBeOverwrittenIsMovedIntoTemp)
{
    MakePair("busy-file.txt");
    const std::string& newFile = m_newFile;
    const std::string& installed = m_installedFile;
    HANDLE busy = Hold(installed, kLikeARunningImage);
    ASSERT_NE(INVALID_HANDLE_VALUE, busy);
    EXPECT_EQ(kUpdateDone, UpdateFile(newFile, installed, false));
    CloseHandle(busy);
    EXPECT_EQ("new", ReadWholeFile(installed));
    EXPECT_EQ("old", ReadWholeFile(GetExeDir() + "\\temp\\busy-file.txt"));
    EXPECT_FALSE(FileExists(newFile));
}

TEST_F(FileUpdaterTest, RunningProgramIsReplacedAndItsTrayIsEndedOnlyWhenAsked)
{
    // The tray program's name is given through the seam; the probe stands in for it.
    std::string installed = Probe("1_2_3_4", GetExeDir(), "tray-probe.exe");
    HANDLE running = StartedProbe(installed);
    ASSERT_NE(nullptr, running) << "the tray probe did not start within 10 s";

    std::string newFile = Probe("1_2_3_10", m_new, "tray-probe.exe");
    EXPECT_EQ(kUpdateDone, UpdateFileEnding(newFile, installed, nullptr));
    EXPECT_FALSE(Ends(running, 500));
    EXPECT_EQ(L"1.2.3.10", GetFileVersionString(AnsiToWideString(installed)));

    std::string newer = Probe("1_0_0_1", m_new, "TRAY-PROBE.exe");
    EXPECT_EQ(kUpdateDone, UpdateFileEnding(newer, installed, L"tray-probe.exe"));
    EXPECT_TRUE(Ends(running, 5000));
    CloseHandle(running);
}

TEST_F(FileUpdaterTest, SecondMoveIsRetriedAfterThreeSeconds)
{
    MakePair("retry.txt");
    const std::string& newFile = m_newFile;
    const std::string& installed = m_installedFile;
    HANDLE busy = Hold(installed, kLikeARunningImage);
    // The new file cannot be renamed until the holder lets go, one second in.
    HANDLE held = Hold(newFile, FILE_SHARE_READ);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::thread release([held] {
        Sleep(1000);
        CloseHandle(held);
    });
    DWORD start = GetTickCount();
    EXPECT_EQ(kUpdateDone, UpdateFile(newFile, installed, false));
    DWORD elapsed = GetTickCount() - start;
    release.join();
    CloseHandle(busy);
    EXPECT_GE(elapsed, 2900u);
    EXPECT_EQ("new", ReadWholeFile(installed));
}

TEST_F(FileUpdaterTest, FailedSecondMovePutsTheOldFileBack)
{
    MakePair("stuck.txt");
    const std::string& newFile = m_newFile;
    const std::string& installed = m_installedFile;
    HANDLE busy = Hold(installed, kLikeARunningImage);
    HANDLE held = Hold(newFile, FILE_SHARE_READ);
    LogMark mark;
    EXPECT_EQ(kUpdateFailed, UpdateFile(newFile, installed, false));
    CloseHandle(held);
    CloseHandle(busy);
    std::string logged = mark.NewText();
    EXPECT_NE(std::string::npos, logged.find("第二步文件移动失败[" + newFile + "," + installed + ",")) << logged;
    EXPECT_NE(std::string::npos, logged.find("文件更新失败[" + newFile + "," + installed + "]\n"));
    EXPECT_EQ(std::string::npos, logged.find("第三步"));
    EXPECT_EQ("old", ReadWholeFile(installed));
    EXPECT_EQ("new", ReadWholeFile(newFile));
}

TEST_F(FileUpdaterTest, FailedFirstMoveLeavesEverythingInPlace)
{
    MakePair("pinned.txt");
    const std::string& newFile = m_newFile;
    const std::string& installed = m_installedFile;
    HANDLE pinned = Hold(installed, FILE_SHARE_READ);
    LogMark mark;
    EXPECT_EQ(kUpdateFailed, UpdateFile(newFile, installed, false));
    CloseHandle(pinned);
    EXPECT_NE(std::string::npos, mark.NewText().find("第一步文件移动失败[" + installed + "," + GetExeDir() +
                                                     "\\temp\\pinned.txt,"));
    EXPECT_EQ("old", ReadWholeFile(installed));
    EXPECT_EQ("new", ReadWholeFile(newFile));
}

TEST(IniTest, IniStringsAndVersionFile)
{
    std::string folder = FreshFolder("ini");
    std::wstring file = AnsiToWideString(folder + "\\test.ini");
    EXPECT_TRUE(WriteIniString(file, L"版本 1", L"product", L"ver"));
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"product", L"ver", L"", value, 64, file.c_str());
    EXPECT_STREQ(L"版本 1", value);
    EXPECT_FALSE(WriteIniString(AnsiToWideString(folder + "\\missing\\x.ini"), L"v", L"s", L"k"));

    std::string probe = folder + "\\versioned.exe";
    CopyFileA(HelperPath("TarvoProbe_1_2_3_10.exe").c_str(), probe.c_str(), FALSE);
    HANDLE process = StartProgram(probe, "writeversionini");
    ASSERT_TRUE(Ends(process, 10000));
    CloseHandle(process);
    std::wstring ini = AnsiToWideString(folder + "\\ver.ini");
    GetPrivateProfileStringW(L"product", L"ver", L"?", value, 64, ini.c_str());
    EXPECT_STREQ(L"1.2.3.10", value);
}

} // namespace
