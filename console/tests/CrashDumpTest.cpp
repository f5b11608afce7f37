/*
 * Checks how a crash dump gets its name and what the exception filter leaves on disk. The first
 * test feeds fixed paths, one time and one version to the naming function. The second calls the
 * filter with a made-up access violation, then finds the real dump by its name pattern beside the
 * test executable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrashDump.h"
#include "PrivateAccess.h"

namespace {
struct DumpNameCase {
    const wchar_t* modulePath;
    const wchar_t* expected;
};

TEST(CrashDumpTest, NameCarriesFileTimeAndVersion)
{
    // The third field is the day of the week and the last the milliseconds; neither reaches the
    // name, which takes 2026_03_07_09_05_04 from the rest.
    const SYSTEMTIME time = {2026, 3, 0, 7, 9, 5, 4, 321};
    const DumpNameCase cases[] = {
        {L"C:\\Tarvo\\TesselMgr.exe", L"C:\\Tarvo\\TesselMgr_2026_03_07_09_05_04_2_1_8_8.dmp"},
        {L"C:\\Tarvo\\TESSELMGR.EXE", L"C:\\Tarvo\\TESSELMGR_2026_03_07_09_05_04_2_1_8_8.dmp"},
        // Every ".exe" goes, not only the extension.
        {L"D:\\a\\x.exe.exe", L"D:\\a\\x_2026_03_07_09_05_04_2_1_8_8.dmp"},
        {L"D:\\a\\Tool.Exe", L"D:\\a\\Tool.Exe_2026_03_07_09_05_04_2_1_8_8.dmp"},
    };
    for (const DumpNameCase& c : cases)
        EXPECT_EQ(c.expected, MiniDumpPath(c.modulePath, time, "2.1.8.8")) << c.modulePath;
}
}

namespace {
TEST(CrashDumpTest, FilterWritesTheDumpBesideTheExecutableAndEndsTheProcess)
{
    wchar_t modulePath[1024] = {};
    GetModuleFileNameW(nullptr, modulePath, 1024);
    std::wstring pattern = modulePath;
    pattern = pattern.substr(0, pattern.rfind(L'\\') + 1) + L"*_2_1_8_8.dmp";
    // Each dump's access list is checked before it goes: it holds the whole memory, secrets included.
    std::vector<std::string> accessProblems;
    auto deleteDumps = [&pattern, &accessProblems] {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern.c_str(), &found);
        int count = 0;
        if (find != INVALID_HANDLE_VALUE) {
            const std::wstring folder = pattern.substr(0, pattern.rfind(L'\\') + 1);
            do {
                // FindFirstFileW gives bare names, so the folder goes in front.
                accessProblems.push_back(PrivateAccessProblem(folder + found.cFileName));
                DeleteFileW((folder + found.cFileName).c_str());
                ++count;
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        return count;
    };
    // Dumps left by an earlier run would raise the count below, so they go first, along with their
    // access results.
    deleteDumps();
    accessProblems.clear();

    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context = {};
    RtlCaptureContext(&context);
    EXCEPTION_POINTERS pointers = {&record, &context};
    EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, WriteMiniDump(&pointers));
    EXPECT_EQ(1, deleteDumps());
    EXPECT_EQ(std::vector<std::string>{""}, accessProblems);
}
}
