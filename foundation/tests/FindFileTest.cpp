#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>
#include <filesystem>
#include <set>

#include "FindFile.h"

namespace {

int64_t LocalMidnight(int year, int month, int day)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_isdst = 0;
    return _mktime64(&t);
}

const int64_t kThirtyDays = 2592000;

class TempTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        m_root = std::string(temp) + "tarvo-findfile-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_root.c_str(), nullptr);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string Path(const std::string& relative) const { return m_root + "\\" + relative; }
    void MakeFile(const std::string& relative) const
    {
        HANDLE h = CreateFileA(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << relative;
        CloseHandle(h);
    }
    void MakeDir(const std::string& relative) const { CreateDirectoryA(Path(relative).c_str(), nullptr); }
    bool Exists(const std::string& relative) const
    {
        return GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::string m_root;
};

class Recorder : public CFindFileBase {
public:
    bool OnFindFile(const std::string& path, DWORD) override
    {
        files.insert(path.substr(path.rfind('\\') + 1));
        return path.find(stopAtFile) != std::string::npos && !stopAtFile.empty();
    }
    bool OnFindDirectory(const std::string& path) override
    {
        directories.insert(path);
        return !stopAtDirectory.empty() && path.find(stopAtDirectory) != std::string::npos;
    }
    std::set<std::string> files, directories;
    std::string stopAtFile, stopAtDirectory;
};

} // namespace

TEST(LogRetentionTest, NameTable)
{
    const int64_t day = LocalMidnight(2024, 1, 1);
    struct Case {
        const char* name;
        int64_t reference;
        bool expired;
    } cases[] = {
        {"TesselMgr20240101.log", day + kThirtyDays, false},     // exactly 30 days: stays
        {"TesselMgr20240101.log", day + kThirtyDays + 1, true},  // one second more: goes
        {"TesselMgr20240101.html", day + kThirtyDays + 1, true},
        {"TesselMgr20240101.html", day + kThirtyDays, false},
        {"a.log.20240101.log", day + kThirtyDays + 1, true},     // read as a.20240101
        {"a.log.20240101.log", day + kThirtyDays, false},
        {"abc.log", day + 100 * kThirtyDays, false},              // too short: stays for ever
        {"notes.txt", day, true},                                 // no date at the end: old
        {"TesselMgr20240101.LOG", day, true},                     // removal is case-sensitive
        {"TesselMgrLauncher20240215.log", day + kThirtyDays + 1, false},
        {"x20240132.log", LocalMidnight(2024, 2, 1) + kThirtyDays, false}, // day 32 is Feb 1
        {"x20240132.log", LocalMidnight(2024, 2, 1) + kThirtyDays + 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expired, IsExpiredLogName(c.name, c.reference)) << c.name << " " << c.reference;
}

TEST_F(TempTree, RetentionWalkDeletesOldFilesEverywhereButKeepsFoldersAndDotNames)
{
    MakeFile("TesselMgr20240101.log");
    MakeFile("TesselMgr20240301.log");
    MakeFile("abc.log");
    MakeFile("notes.txt");
    MakeDir("sub");
    MakeFile("sub\\TesselMgr20240101.html");
    MakeFile(".hidden20200101.log");
    MakeDir(".dotdir");
    MakeFile(".dotdir\\TesselMgr20200101.log");

    CFileFileLog retention(LocalMidnight(2024, 3, 1));
    EXPECT_FALSE(retention.FindFiles(m_root));

    EXPECT_FALSE(Exists("TesselMgr20240101.log"));
    EXPECT_TRUE(Exists("TesselMgr20240301.log"));
    EXPECT_TRUE(Exists("abc.log"));
    EXPECT_FALSE(Exists("notes.txt"));
    EXPECT_TRUE(Exists("sub"));
    EXPECT_FALSE(Exists("sub\\TesselMgr20240101.html"));
    EXPECT_TRUE(Exists(".hidden20200101.log"));
    EXPECT_TRUE(Exists(".dotdir\\TesselMgr20200101.log"));
}

TEST_F(TempTree, WalkVisitsEveryLevelAndStopsWhenACallbackSaysSo)
{
    MakeFile("a.txt");
    MakeDir("d1");
    MakeFile("d1\\b.txt");
    MakeDir("d1\\d2");
    MakeFile("d1\\d2\\c.txt");

    Recorder all;
    EXPECT_FALSE(all.FindFiles(m_root));
    EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", "c.txt"}), all.files);
    EXPECT_EQ(1u, all.directories.count(m_root + "\\d1\\"));
    EXPECT_EQ(1u, all.directories.count(m_root + "\\d1\\\\d2\\"));

    Recorder stopFile;
    stopFile.stopAtFile = "b.txt";
    EXPECT_TRUE(stopFile.FindFiles(m_root));
    EXPECT_EQ(0u, stopFile.files.count("c.txt"));

    Recorder stopDir;
    stopDir.stopAtDirectory = "d1";
    EXPECT_TRUE(stopDir.FindFiles(m_root));
    EXPECT_EQ(0u, stopDir.files.count("b.txt"));

    Recorder missing;
    EXPECT_FALSE(missing.FindFiles(m_root + "\\no-such-dir"));
}
