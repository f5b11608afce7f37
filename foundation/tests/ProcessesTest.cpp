/*
 * Runs real helper programs to check how processes are started, listed and ended. CopyProbe puts a
 * copy of the probe under a chosen name. The probe writes the command line it received into a
 * record beside itself, which RecordedCommandLine reads back. What the calls log is read through
 * LogMark. Process names are machine-wide, so a test ends the probes it started before it
 * finishes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files.h"
#include "Processes.h"
#include "TextConvert.h"
#include "TestFiles.h"

namespace {

// Creates only the last level of the folder, so its parent must already exist. An older copy of
// the same name is overwritten.
std::string CopyProbe(const std::string& folder, const std::string& name)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\" + name;
    CopyFileA(HelperPath("TarvoProbe.exe").c_str(), path.c_str(), FALSE);
    return path;
}

// Goes through the ANSI code page, the same one the narrow calls use, so both forms of a path name
// the same file.
std::wstring Wide(const std::string& text)
{
    return AnsiToWideString(text);
}

bool Running(const wchar_t* exeName)
{
    CProcessSnapshot snapshot;
    PROCESSENTRY32W entry = {};
    // The Toolhelp calls refuse an entry whose dwSize has not been set.
    entry.dwSize = sizeof(entry);
    return snapshot.FindByName(entry, exeName) != FALSE;
}

// Searches by id, not by name, so one process can be told from another running under the same
// name.
bool Listed(DWORD processId)
{
    CProcessSnapshot snapshot;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL found = snapshot.First(entry); found; found = snapshot.Next(entry)) {
        if (entry.th32ProcessID == processId)
            return true;
    }
    return false;
}

TEST(ProcessesTest, QuotedPathWithSpacesStartsThatProgramNotItsFirstWord)
{
    // Both the folder and the program name hold spaces, so the line works only if the path is
    // quoted.
    std::string folder = FreshFolder("run as");
    std::string probe = CopyProbe(folder + "\\probe dir", "probe app.exe");
    // Where an unquoted line would lead: "<folder>\probe" with ".exe".
    std::string decoy = CopyProbe(folder, "probe.exe");

    ASSERT_EQ(1, RunAsAdministrator(probe.c_str(), "sleep 0"));
    EXPECT_EQ(L"\"" + Wide(probe) + L"\" sleep 0", RecordedCommandLine(probe));

    // Without this the next RecordedCommandLine would find the first run's record at once and
    // compare the wrong line.
    DeleteFileA((probe + ".cmdline").c_str());
    // The Chinese argument shows that the wide form passes on its text unchanged.
    ASSERT_EQ(1, RunAsAdministratorW(Wide(probe).c_str(), L"sleep 0 中文"));
    EXPECT_EQ(L"\"" + Wide(probe) + L"\" sleep 0 中文", RecordedCommandLine(probe));
    EXPECT_FALSE(FileExists(decoy + ".cmdline"));
}

// The three ways to start a program share one table. Its lambdas capture nothing, so they convert
// to plain function pointers. The hidden form must log the path alone, because its arguments can
// carry a password.
TEST(ProcessesTest, EachFormLogsItsSuccessAndFailureLines)
{
    std::string folder = FreshFolder("run-log");
    std::string probe = CopyProbe(folder, "probe.exe");
    std::string missing = folder + "\\missing.exe";
    std::wstring wideProbe = Wide(probe), wideMissing = Wide(missing);
    struct Case {
        const char* what;
        int (*run)(const std::string&);
        std::string logged;
    } cases[] = {
        {"narrow", [](const std::string& exe) { return RunAsAdministrator(exe.c_str(), "sleep 0"); },
         "[KQvnc] RunAsAdministrator Sucess[" + probe + ",sleep 0]\n"},
        {"wide", [](const std::string& exe) { return RunAsAdministratorW(Wide(exe).c_str(), L"sleep 0"); },
         "[KQvnc] RunAsAdministrator Sucess[" + probe + ",sleep 0]\n"},
        {"hidden", [](const std::string& exe) { return RunAsAdministratorHideArgs(Wide(exe).c_str(), L"sleep 0 -password=Secret1"); },
         "[KQvnc] RunAsAdministrator Sucess[" + probe + "]\n"},
    };
    for (const Case& c : cases) {
        // A new mark for each case: the narrow and wide forms log the same line, so an older mark
        // would let the first satisfy the check of the second.
        LogMark started;
        EXPECT_EQ(1, c.run(probe)) << c.what;
        EXPECT_NE(std::string::npos, started.NewText().find(c.logged)) << c.what;
        EXPECT_EQ(std::string::npos, started.NewText().find("Secret1")) << c.what;
    }

    // One mark serves all three failures, since their lines differ: ",a,2]", ",b,2]" and, for the
    // hidden form, ",2]" straight after the path. The 2 is ERROR_FILE_NOT_FOUND.
    LogMark failures;
    EXPECT_EQ(0, RunAsAdministrator(missing.c_str(), "a"));
    EXPECT_EQ(0, RunAsAdministratorW(wideMissing.c_str(), L"b"));
    EXPECT_EQ(0, RunAsAdministratorHideArgs(wideMissing.c_str(), L"-password=Secret2"));
    std::string logged = failures.NewText();
    EXPECT_NE(std::string::npos, logged.find("RunAsAdministrator Error[" + missing + ",a,2]\n")) << logged;
    EXPECT_NE(std::string::npos, logged.find("RunAsAdministrator Error[" + missing + ",b,2]\n")) << logged;
    EXPECT_NE(std::string::npos, logged.find("RunAsAdministrator Error[" + missing + ",2]\n")) << logged;
    EXPECT_EQ(std::string::npos, logged.find("Secret2"));
}

TEST(ProcessesTest, CommandLineLongerThan1023CharactersIsRefusedNotCut)
{
    std::string folder = FreshFolder("run-long");
    std::string probe = CopyProbe(folder, "p.exe");
    size_t fixed = probe.size() + 3; // two quotes and the space
    // Pads the arguments so that the whole line, quoted path included, has the given length. With
    // a path of 40 characters, fixed is 43, so 1023 gives 980 characters of arguments: the 8 of
    // "sleep 0 " and 972 times 'a'. The length must be at least fixed plus the head, or the
    // unsigned subtraction wraps.
    auto lineOf = [&](const std::string& head, size_t length) {
        return head + std::string(length - fixed - head.size(), 'a');
    };
    std::string fits = lineOf("sleep 0 ", 1023);
    // Were it started all the same, it would still be running when the call returns.
    std::string tooLong = lineOf("sleep 60000 ", 1024);

    ASSERT_EQ(1, RunAsAdministrator(probe.c_str(), fits.c_str()));
    EXPECT_EQ(1023u, RecordedCommandLine(probe).size());
    // The first probe must be gone before the refused calls, or the later check that no p.exe runs
    // would see this one.
    ASSERT_TRUE(WaitUntil([] { return !Running(L"p.exe"); }, 5000)) << "the probe that fits ends at once";
    DeleteFileA((probe + ".cmdline").c_str());

    LogMark refused;
    EXPECT_EQ(0, RunAsAdministrator(probe.c_str(), tooLong.c_str()));
    EXPECT_EQ(0, RunAsAdministratorW(Wide(probe).c_str(), Wide(tooLong).c_str()));
    EXPECT_EQ(0, RunAsAdministratorHideArgs(Wide(probe).c_str(), Wide(tooLong).c_str()));
    // 206 is ERROR_FILENAME_EXCED_RANGE, the Windows code for a name that is too long.
    EXPECT_NE(std::string::npos, refused.NewText().find("RunAsAdministrator Error[" + probe + ",206]"));
    EXPECT_FALSE(Running(L"p.exe"));
    KillProcessesNamed(L"p.exe"); // one started all the same would sleep on

    // A narrow line counts bytes: 600 Chinese characters are 1200 bytes.
    std::string chinese;
    // Counted as characters, the 600 alone would stay under the limit of 1023; only the byte count
    // exceeds it.
    for (int i = 0; i < 600; ++i)
        chinese += "中";
    EXPECT_EQ(0, RunAsAdministrator(probe.c_str(), chinese.c_str()));
}

TEST(ProcessesTest, SystemToolsAreAddressedInTheSystemDirectory)
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(std::wstring(system) + L"\\mstsc.exe", SystemToolPath(L"mstsc.exe"));
}

TEST(ProcessesTest, SnapshotSkipsProcessZeroAndFindsByNameWithoutCase)
{
    CProcessSnapshot snapshot;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool sawSelf = false;
    // Walks the whole snapshot. Process 0 is the system's idle process, which has no program
    // behind it.
    for (BOOL found = snapshot.First(entry); found; found = snapshot.Next(entry)) {
        EXPECT_NE(0u, entry.th32ProcessID);
        sawSelf = sawSelf || entry.th32ProcessID == GetCurrentProcessId();
    }
    EXPECT_TRUE(sawSelf);
    // The walk above has reached the end, so this also shows that FindByName starts again from the
    // first entry. On success it leaves the match in entry, which the next line reads.
    EXPECT_TRUE(snapshot.FindByName(entry, L"FOUNDATION_PROCESSESTEST.EXE"));
    EXPECT_EQ(GetCurrentProcessId(), entry.th32ProcessID);
    EXPECT_FALSE(snapshot.FindByName(entry, L"no-such-program.exe"));
    // Closing twice must be harmless, and a closed snapshot yields no entries.
    snapshot.Close();
    snapshot.Close();
    EXPECT_FALSE(snapshot.First(entry));
}

TEST(ProcessesTest, KillByNameEndsEveryCopy)
{
    std::string folder = FreshFolder("kill-all");
    // The same file name in two folders gives two processes that only their paths tell apart.
    HANDLE first = StartedProbe(CopyProbe(folder + "\\a", "viewer-probe.exe"));
    HANDLE second = StartedProbe(CopyProbe(folder + "\\b", "viewer-probe.exe"));
    HANDLE other = StartedProbe(CopyProbe(folder, "other-probe.exe"));
    ASSERT_TRUE(first && second && other);
    // The result is 1 although two processes end, so it is not a count.
    EXPECT_EQ(1, KillProcessesNamed(L"VIEWER-PROBE.exe"));
    EXPECT_TRUE(Ends(first, 5000));
    EXPECT_TRUE(Ends(second, 5000));
    // Ends waits the full 200 ms here, giving a wrongly ended process time to show it.
    EXPECT_FALSE(Ends(other, 200));
    TerminateProcess(other, 0);
    for (HANDLE h : {first, second, other})
        CloseHandle(h);
}

TEST(ProcessesTest, ViewersAreEndedWhereverTheyRun)
{
    std::string folder = FreshFolder("kill-viewers");
    HANDLE viewer = StartedProbe(CopyProbe(folder + "\\a", "tvnviewer.exe"));
    HANDLE upper = StartedProbe(CopyProbe(folder + "\\b", "TVNVIEWER.EXE"));
    // Begins like the viewer's name but is a different one, so it must survive: the whole name is
    // compared.
    HANDLE other = StartedProbe(CopyProbe(folder, "tvnviewer2.exe"));
    ASSERT_TRUE(viewer && upper && other);
    EXPECT_EQ(1, KillTightVncViewers());
    EXPECT_TRUE(Ends(viewer, 5000));
    EXPECT_TRUE(Ends(upper, 5000));
    EXPECT_FALSE(Ends(other, 200));
    TerminateProcess(other, 0);
    for (HANDLE h : {viewer, upper, other})
        CloseHandle(h);
    // With none running it still answers 1.
    EXPECT_EQ(1, KillTightVncViewers());
}

TEST(ProcessesTest, KillInExeDirLooksOnlyAtTheFirstProcessOfThatName)
{
    // The same name outside the executable's directory (the temp folder does not contain it).
    char temp[MAX_PATH] = {};
    // The returned path ends with a backslash, so the folder name is appended directly.
    GetTempPathA(MAX_PATH, temp);
    std::string outside = CopyProbe(std::string(temp) + "tarvo-kill-outside", "dir-probe.exe");
    std::string inside = CopyProbe(GetExeDir(), "dir-probe.exe");

    // The order matters: the test relies on the outside copy coming before the inside one in the
    // process list.
    HANDLE away = StartedProbe(outside);
    ASSERT_NE(nullptr, away);
    HANDLE here = StartedProbe(inside);
    ASSERT_NE(nullptr, here);
    // The first match lies outside the directory, so the call gives up and the inside copy is left
    // running too.
    EXPECT_FALSE(KillProcessInExeDir(L"dir-probe.exe"));
    EXPECT_FALSE(Ends(away, 200));
    EXPECT_FALSE(Ends(here, 200));

    TerminateProcess(away, 0);
    // Termination is asynchronous. While the outside process is still listed it would be the first
    // match again and the next call would fail. Its handle stays open because GetProcessId needs
    // it.
    ASSERT_TRUE(WaitUntil([&] { return !Listed(GetProcessId(away)); }, 5000));
    EXPECT_TRUE(KillProcessInExeDir(L"DIR-PROBE.EXE"));
    EXPECT_TRUE(Ends(here, 5000));
    EXPECT_FALSE(KillProcessInExeDir(L"dir-probe.exe"));
    CloseHandle(away);
    CloseHandle(here);
}

TEST(ProcessesTest, KillInExeDirTreatsTheDirectoryAsAPrefixOfTheImagePath)
{
    // "<exe dir>2\..." contains the executable's directory as a substring and counts as inside it.
    std::string sibling = GetExeDir() + "2";
    std::string probe = CopyProbe(sibling, "prefix-probe.exe");
    HANDLE process = StartedProbe(probe);
    ASSERT_NE(nullptr, process);
    EXPECT_TRUE(KillProcessInExeDir(L"prefix-probe.exe"));
    EXPECT_TRUE(Ends(process, 5000));
    CloseHandle(process);
    EXPECT_FALSE(Running(L"prefix-probe.exe"));
    // Comes after the process has ended, since Windows does not delete the file of a running
    // program.
    DeleteDirectoryTree(sibling);
}

} // namespace
