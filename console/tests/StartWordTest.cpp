/*
 * Runs ReadStartWord over a table of command lines and compares the automatic sign-in flag, the
 * wait and the restart flag it returns. Each table row becomes a test of its own.
 */
#include <gtest/gtest.h>

#include "StartWord.h"

namespace {
// One command line with the three results expected of it.
struct StartWordCase {
    const wchar_t* commandLine;
    bool noAutoLogin;
    DWORD waitMs;
    bool restart;
};

class StartWordTest : public testing::TestWithParam<StartWordCase> {};

TEST_P(StartWordTest, FirstWordDecidesAutoLoginAndWait)
{
    const StartWordCase& c = GetParam();
    const StartWordEffect effect = ReadStartWord(c.commandLine);
    EXPECT_EQ(c.noAutoLogin, effect.noAutoLogin);
    EXPECT_EQ(c.waitMs, effect.waitMs);
    EXPECT_EQ(c.restart, effect.restart);
}

// The rows fix the matching rules: case is ignored, a quoted program path with spaces counts as
// one item, and the word must match whole. "LogCancelled" and the quoted "force_restart " with its
// trailing space therefore give no effect, just as a line without a word does.
INSTANTIATE_TEST_SUITE_P(
    Words, StartWordTest,
    testing::Values(
        StartWordCase{L"TesselMgr.exe LogCancel", true, 200, true},
        StartWordCase{L"\"C:\\Program Files\\Tarvo\\TesselMgr.exe\" LOGCANCEL", true, 200, true},
        StartWordCase{L"TesselMgr.exe update_restart", false, 3000, true},
        StartWordCase{L"TesselMgr.exe Update_Restart extra", false, 3000, true},
        StartWordCase{L"TesselMgr.exe force_restart", true, 3000, true},
        StartWordCase{L"TesselMgr.exe FORCE_RESTART", true, 3000, true},
        // Only the first word counts.
        StartWordCase{L"TesselMgr.exe TesselMgrLauncher force_restart", false, 0, false},
        StartWordCase{L"TesselMgr.exe \"force_restart \"", false, 0, false},
        StartWordCase{L"TesselMgr.exe LogCancelled", false, 0, false},
        StartWordCase{L"TesselMgr.exe", false, 0, false},
        StartWordCase{L"", false, 0, false}));
}
