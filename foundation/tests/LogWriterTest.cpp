/*
 * Drives the process-wide log writer through WriteLog, WriteLogW and WriteLineAt, then reads the
 * log file back from disk to check names, layout, encoding, escaping, length limits and locking.
 * The tests share one writer and append to the same day's file, so they look at its last line or
 * at the text added since an earlier read. MessageOf strips the fixed prefix from a line so that a
 * test can compare the message alone.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "LogWriter.h"
#include "TextConvert.h"

namespace {

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps carriage returns as they are in the file, which the tests for '\r' depend
    // on. A file that can't be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string LastLine(const std::string& path)
{
    std::string content = ReadFile(path);
    // A file that is empty or doesn't end in a line feed has no finished last line. The empty
    // result then fails the caller's comparison.
    if (content.empty() || content.back() != '\n')
        return "";
    // The search starts before the closing line feed, or it would find that one. In "a\nb\n" it
    // starts at index 2, finds index 1 and returns "b\n", line feed included.
    size_t start = content.rfind('\n', content.size() - 2);
    return content.substr(start == std::string::npos ? 0 : start + 1);
}

// The message part of a line: what follows the fixed-width prefix and header.
std::string MessageOf(const std::string& line)
{
    // Short names and ids are padded with spaces, so a search from the start could stop inside the
    // padding. Offset 43 lies past the name and both id columns, where the next double space is
    // the one after the timestamp.
    size_t at = line.find("  ", 25 + 1 + 8 + 1 + 8);
    // The 3 stands for the two separating spaces and the line's closing line feed, so the line
    // must be passed with its line feed.
    return line.substr(at + 2, line.size() - at - 3);
}

std::string ExeName()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = strrchr(path, '\\') + 1;
    // 25 is the width of the name column. %-25s pads but doesn't cut, so a longer name would shift
    // the columns after it.
    return name.substr(0, 25);
}

std::string CurrentLog()
{
    // The path is asked for on each call because it changes when a line of another day is written.
    return CLogWriter::Instance().CurrentPath();
}

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms)
{
    // The day of the week stays 0.
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

} // namespace

TEST(LogWriterTest, FileIsNamedByExecutableAndTodaysDate)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string base = ExeName().substr(0, ExeName().rfind('.'));
    char name[64];
    snprintf(name, sizeof(name), "%s%04d%02d%02d.log", base.c_str(), now.wYear, now.wMonth, now.wDay);
    WriteLog("naming");
    EXPECT_EQ(CLogWriter::Instance().LogDirectory() + name, CurrentLog());
    // The directory ends in a backslash, which is why the file name is appended to it directly
    // above.
    EXPECT_EQ("\\log\\", CLogWriter::Instance().LogDirectory().substr(CLogWriter::Instance().LogDirectory().size() - 5));
}

TEST(LogWriterTest, LineLayoutFollowsMicrosoftPrintfRules)
{
    // In a narrow Microsoft format %ws takes a wide string, and %08lx pads with zeros, so 0xBEEF
    // becomes 0000beef.
    WriteLog("layout %s|%ws|%d|%08lx", "narrow", L"wide", 42, 0xBEEFul);
    std::string line = LastLine(CurrentLog());

    char prefix[64];
    snprintf(prefix, sizeof(prefix), "%-25s %-8d %-8d ", ExeName().c_str(), static_cast<int>(GetCurrentProcessId()),
             static_cast<int>(GetCurrentThreadId()));
    ASSERT_EQ(prefix, line.substr(0, strlen(prefix)));
    std::string rest = line.substr(strlen(prefix));
    EXPECT_TRUE(std::regex_match(rest, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  layout narrow\|wide\|42\|0000beef\n)")))
        << rest;
    EXPECT_EQ(std::string::npos, line.find('\r'));
}

TEST(LogWriterTest, WideFormatTakesWideStringsAndConvertsToGbk)
{
    // In a wide Microsoft format plain %s takes a wide string. The two characters come out as two
    // GBK bytes each, D6D0 and CEC4.
    WriteLogW(L"wide %s %d", L"\x4E2D\x6587", 7);
    EXPECT_EQ("wide \xD6\xD0\xCE\xC4 7", MessageOf(LastLine(CurrentLog())));
}

// A peer's value with line ends would otherwise start a line that looks like the writer's own.
TEST(LogWriterTest, ControlCharactersInValuesAreEscapedSoEachMessageIsOneLine)
{
    // A value handed to the writer and the form in which it must reach the file.
    struct Case {
        const char* value;
        const char* logged;
    };
    // The "c" after \x7F is a separate literal because the compiler would otherwise read it as a
    // further hex digit. Tab, CR and LF get short escapes, and other control characters get \x and
    // two upper-case digits.
    const Case cases[] = {
        {"SRV\r\nTesselMgr.exe 1 1 2031-01-01 00:00:00.000  forged", "SRV\\r\\nTesselMgr.exe 1 1 2031-01-01 00:00:00.000  forged"},
        {"a\tb\x01\x1F\x7F" "c", "a\\tb\\x01\\x1F\\x7Fc"},
        {"\xD6\xD0\\\x80", "\xD6\xD0\\\x80"},  // a GBK character, a backslash and a lead byte stay as they are
    };
    for (const Case& c : cases) {
        const std::string before = ReadFile(CurrentLog());
        WriteLog("[GataServer]开始查看服务器[%s]性能数据.", c.value);
        // The same value goes through the wide path too, and both must give the same logged bytes.
        WriteLogW(L"wide[%s]", AnsiToWideString(c.value).c_str());
        const std::string added = ReadFile(CurrentLog()).substr(before.size());
        ASSERT_EQ(2, std::count(added.begin(), added.end(), '\n')) << added;
        EXPECT_EQ(std::string::npos, added.find('\r')) << added;
        const size_t firstEnd = added.find('\n');
        EXPECT_EQ(std::string("[GataServer]开始查看服务器[") + c.logged + "]性能数据.",
                  MessageOf(added.substr(0, firstEnd + 1)));
        EXPECT_EQ(std::string("wide[") + c.logged + "]", MessageOf(added.substr(firstEnd + 1)));
    }
    // A format's own line feed at the end stays: no text can follow it.
    const std::string before = ReadFile(CurrentLog());
    WriteLog("own line feed[%s]\n", "SRV\r\n");
    const std::string added = ReadFile(CurrentLog()).substr(before.size());
    // MessageOf drops only the last line feed, the writer's own, so the one from the format is
    // still there to compare.
    EXPECT_EQ("own line feed[SRV\\r\\n]\n", MessageOf(added));
}

TEST(LogWriterTest, NarrowTextIsCutAt2045Bytes)
{
    std::string longText(3000, 'a');
    WriteLog("%s", longText.c_str());
    // LastLine needs a closing line feed, so this also shows that the cut falls on the message and
    // not on the line's end.
    EXPECT_EQ(std::string(2045, 'a'), MessageOf(LastLine(CurrentLog())));
}

TEST(LogWriterTest, WideTextIsCutAt2045Characters)
{
    std::wstring longText(3000, L'a');
    WriteLogW(L"%s", longText.c_str());
    EXPECT_EQ(std::string(2045, 'a'), MessageOf(LastLine(CurrentLog())));
}

TEST(LogWriterTest, WideTextIsCutToA4096ByteLineAtACharacterBoundary)
{
    // 2045 characters take 4090 bytes in GBK. With a 69-byte prefix and the line feed that is 4160
    // bytes, so the byte limit applies here and not the character limit.
    std::wstring chinese(2045, L'\x4E2D');
    WriteLogW(L"%s", chinese.c_str());
    std::string line = LastLine(CurrentLog());
    EXPECT_LE(line.size(), 4096u);
    // A 69-byte prefix leaves 4026 bytes, or 2013 whole characters, and a line of exactly 4096.
    // With a prefix of the other parity one byte stays unused, hence 4095.
    EXPECT_GE(line.size(), 4095u);
    std::string message = MessageOf(line);
    // A character cut in half would leave an odd length or a pair that doesn't match below.
    ASSERT_EQ(0u, message.size() % 2);
    for (size_t i = 0; i < message.size(); i += 2)
        ASSERT_EQ("\xD6\xD0", message.substr(i, 2)) << i;
}

TEST(LogWriterTest, NullFormatWritesNothing)
{
    WriteLog("before null");
    std::string before = ReadFile(CurrentLog());
    WriteLog(nullptr);
    WriteLogW(nullptr);
    EXPECT_EQ(before, ReadFile(CurrentLog()));
}

TEST(LogWriterTest, LinesAroundMidnightLandInTheirOwnDaysFiles)
{
    CLogWriter& writer = CLogWriter::Instance();
    // WriteLineAt takes its time from the caller, so the change of day can be tested without
    // waiting for it.
    writer.WriteLineAt("last of the day", Time(2031, 5, 6, 23, 59, 59, 999));
    std::string first = writer.CurrentPath();
    writer.WriteLineAt("first of the next", Time(2031, 5, 7, 0, 0, 0, 1));
    std::string second = writer.CurrentPath();

    EXPECT_EQ("20310506.log", first.substr(first.size() - 12));
    EXPECT_EQ("20310507.log", second.substr(second.size() - 12));
    EXPECT_NE(std::string::npos, LastLine(first).find("2031-05-06 23:59:59.999  last of the day\n"));
    EXPECT_NE(std::string::npos, LastLine(second).find("2031-05-07 00:00:00.001  first of the next\n"));

    // A line with the present time moves the writer off the 2031 files before they are deleted,
    // and CurrentPath no longer names one of them for later tests.
    WriteLog("back to today");
    EXPECT_NE(second, CurrentLog());
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
}

TEST(LogWriterTest, ConcurrentLinesNeverInterleave)
{
    const int kThreads = 4, kLines = 200;
    std::string before = ReadFile(CurrentLog());
    // A lambda without captures converts to the function pointer CreateThread takes. The thread's
    // number therefore travels in arg, and kLines is usable because it is a compile-time constant.
    auto worker = [](LPVOID arg) -> DWORD {
        // Thread 0 writes lines of A, thread 1 of B and so on, so a line mixed from two threads
        // holds two letters.
        std::string text(100, static_cast<char>('A' + reinterpret_cast<INT_PTR>(arg)));
        for (int i = 0; i < kLines; ++i)
            WriteLog("%s", text.c_str());
        return 0;
    };
    HANDLE threads[kThreads];
    for (INT_PTR t = 0; t < kThreads; ++t)
        threads[t] = CreateThread(nullptr, 0, worker, reinterpret_cast<LPVOID>(t), 0, nullptr);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE h : threads)
        CloseHandle(h);

    std::istringstream added(ReadFile(CurrentLog()).substr(before.size()));
    int count = 0;
    for (std::string line; std::getline(added, line); ++count) {
        // getline drops the line feed, which MessageOf counts on.
        std::string message = MessageOf(line + "\n");
        ASSERT_EQ(100u, message.size());
        ASSERT_EQ(std::string(100, message[0]), message);
    }
    // 4 threads with 200 lines each make 800, so a lost line is noticed as well as a mixed one.
    EXPECT_EQ(kThreads * kLines, count);
}
