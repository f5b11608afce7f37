#include <gtest/gtest.h>

#include "CenterWindow.h"
#include "Files.h"
#include "TextConvert.h"
#include "TestFiles.h"

namespace {

TEST(FilesTest, ExeDirHasNoTrailingBackslash)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string expected = path;
    expected.resize(expected.rfind('\\'));
    EXPECT_EQ(expected, GetExeDir());
}

TEST(FilesTest, EnsureDirectoryReplacesAFileAndCreatesOneLevel)
{
    std::string root = FreshFolder("ensure");
    std::string file = root + "\\was-a-file";
    WriteWholeFile(file, "x");
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    struct Case {
        std::string dir;
        bool result;
    } cases[] = {
        {root, true},
        {root + "\\new", true},
        {file, true},
        {root + "\\missing\\two-levels", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, EnsureDirectory(c.dir)) << c.dir;
        DWORD attributes = GetFileAttributesA(c.dir.c_str());
        EXPECT_EQ(c.result, attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << c.dir;
    }
}

TEST(FilesTest, CreateDirectoryTreeCreatesTheFoldersOfAPath)
{
    std::string root = FreshFolder("tree");
    WriteWholeFile(root + "\\file", "x");
    struct Case {
        std::string path;
        int result;
        std::string mustExist;
        std::string mustNotExist;
    } cases[] = {
        {root + "\\a\\b\\file.txt", 1, root + "\\a\\b", root + "\\a\\b\\file.txt"},
        {root + "\\c\\d\\", 1, root + "\\c\\d", ""},
        {root + "\\a\\b\\", 1, root + "\\a\\b", ""},
        {root + "\\中文\\目录\\x", 1, root + "\\中文\\目录", ""},
        {root + "\\\\e\\\\f\\", 1, root + "\\e\\f", ""},
        {root + "\\file\\g\\", 0, "", root + "\\file\\g"},
        {"relative-tree\\h\\", 1, "relative-tree\\h", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, CreateDirectoryTree(AnsiToWideString(c.path))) << c.path;
        if (!c.mustExist.empty())
            EXPECT_TRUE(FileExists(c.mustExist)) << c.path;
        if (!c.mustNotExist.empty())
            EXPECT_FALSE(FileExists(c.mustNotExist)) << c.path;
    }
    DeleteDirectoryTree("relative-tree");
}

TEST(FilesTest, DeleteDirectoryTreeRemovesNestedContent)
{
    std::string root = FreshFolder("delete");
    std::string dir = root + "\\victim";
    CreateDirectoryTree(AnsiToWideString(dir + "\\sub\\deeper\\"));
    WriteWholeFile(dir + "\\a.txt", "a");
    WriteWholeFile(dir + "\\.hidden", "h");
    WriteWholeFile(dir + "\\sub\\deeper\\b.txt", "b");
    WriteWholeFile(root + "\\keep.txt", "k");

    EXPECT_TRUE(DeleteDirectoryTree(dir));
    EXPECT_FALSE(FileExists(dir));
    EXPECT_TRUE(FileExists(root + "\\keep.txt"));
    EXPECT_FALSE(DeleteDirectoryTree(root + "\\never-existed"));
}

TEST(FilesTest, DoubledBackslashesCollapseInFivePasses)
{
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"C:\\a\\b", L"C:\\a\\b"},
        {L"C:\\\\a\\\\\\b", L"C:\\a\\b"},
        {L"C:\\a" + std::wstring(32, L'\\') + L"b", L"C:\\a\\b"},
        {L"C:\\a" + std::wstring(33, L'\\') + L"b", L"C:\\a\\\\b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, CollapseBackslashes(c.in)) << (&c - cases);
}

TEST(FilesTest, DeviceNamesAreKnownInEverySpellingTheSystemOrBestFitReads)
{
    struct Case {
        const wchar_t* part;
        bool device;
    } cases[] = {
        {L"CON", true},
        {L"nul.txt", true},
        {L"Aux.tar.gz", true},
        {L"com1", true},
        {L"LPT9.log", true},
        {L"nul .txt", true},
        {L"COM\x00B9", true},     // superscript one
        {L"lpt\x00B2.txt", true}, // superscript two
        {L"Com\x00B3", true},     // superscript three
        {L"\xFF23\xFF2F\xFF2E", true}, // fullwidth "CON"
        {L"\xFF4E\xFF55\xFF4C\xFF0E\xFF54\xFF58\xFF54", true}, // fullwidth "nul.txt"
        {L"COM\xFF11", true},     // fullwidth digit one
        {L"console.txt", false},
        {L"com10.txt", false},
        {L"com0", false},
        {L"lpt", false},
        {L"xnul.txt", false},
        {L"COM\x2074", false},    // superscript four: no device
        {L"\xFF23\xFF2F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.device, IsDeviceName(c.part)) << (&c - cases);
}

TEST(FilesTest, TickCountIsSixtyFourBitAndAdvances)
{
    // The system's own tick: it only moves in coarse steps, so compare with it, not with Sleep.
    uint64_t system = GetTickCount64();
    uint64_t first = GetTickCount64Compat();
    EXPECT_LE(system, first);
    EXPECT_LT(first - system, 1000u);
    Sleep(100);
    uint64_t second = GetTickCount64Compat();
    EXPECT_GT(second, first);
    EXPECT_LT(second - first, 5000u);
}

TEST(CenterWindowTest, PositionIsCentredAndKeptInsideTheWorkArea)
{
    const RECT work = {0, 0, 1024, 738};
    struct Case {
        const char* what;
        RECT window, reference;
        LONG x, y;
    } cases[] = {
        {"centred on the work area", {0, 0, 400, 300}, work, 312, 219},
        {"centred on an owner", {0, 0, 200, 100}, {100, 100, 501, 301}, 200, 150},
        {"odd sizes divide towards zero", {0, 0, 201, 101}, {0, 0, 11, 11}, 0, 0},
        {"owner near the right edge", {0, 0, 300, 200}, {800, 500, 1000, 700}, 724, 500},
        {"owner off the bottom", {0, 0, 300, 200}, {100, 700, 300, 900}, 50, 538},
        {"wider and taller than the work area", {0, 0, 1300, 900}, work, 0, 0},
        {"negative coordinates", {0, 0, 100, 100}, {-301, -301, -101, -101}, 0, 0},
    };
    for (const Case& c : cases) {
        POINT p = CenteredPosition(c.window, c.reference, work);
        EXPECT_EQ(c.x, p.x) << c.what;
        EXPECT_EQ(c.y, p.y) << c.what;
    }
    const RECT shifted = {-1280, 0, 0, 1024};
    POINT p = CenteredPosition({0, 0, 100, 100}, {-1000, -500, -800, -300}, shifted);
    EXPECT_EQ(-950, p.x);
    EXPECT_EQ(0, p.y);
}

TEST(CenterWindowTest, WindowMovesWithoutChangingItsSize)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"centre", WS_POPUP, 5, 7, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    CenterWindow(window);
    RECT rect = {};
    GetWindowRect(window, &rect);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    POINT expected = CenteredPosition({0, 0, 300, 200}, monitor.rcWork, monitor.rcWork);
    EXPECT_EQ(expected.x, rect.left);
    EXPECT_EQ(expected.y, rect.top);
    EXPECT_EQ(300, rect.right - rect.left);
    EXPECT_EQ(200, rect.bottom - rect.top);
    DestroyWindow(window);
}

} // namespace
