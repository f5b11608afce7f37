// Run by tests/full_disk_gtest.py as on a disk that fills up: no file this program writes grows past
// 64 KB, and "large.bin" beside it is larger than that.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "ExitCleanup.h"
#include "Files.h"
#include "Md5.h"
#include "TextConvert.h"

namespace {

class NoActions : public IExitCleanupActions {
public:
    void EndPageCommands() override {}
    void KillTightVncViewers() override {}
    void ShutDownBrowserHost() override {}
    void UninitializeCom() override {}
    void DeleteDirectoryTree(const std::string&) override {}
    void KillProcessInExeDir(const wchar_t*) override {}
    void RemoveService(const wchar_t*) override {}
};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExitFullDiskTest, LauncherCopyCutPartWayLeavesTheInstalledLauncherWhole)
{
    const std::string dir = GetExeDir() + "\\scratch-exit-full-disk";
    DeleteDirectoryTree(dir);
    CreateDirectoryTree(AnsiToWideString(dir + "\\update\\"));
    const std::string copy = dir + "\\update\\TesselMgrLauncher.exe";
    // A whole, verified next launcher that the full disk cannot take.
    ASSERT_TRUE(MoveFileA((GetExeDir() + "\\large.bin").c_str(), copy.c_str()));
    std::ofstream(dir + "\\update\\TesselMgr.txt") << "[launcher]\nmd5=" << Md5File(copy)
                                                   << "\nSavePath=TesselMgrLauncher.exe\n";
    std::ofstream(dir + "\\TesselMgrLauncher.exe") << "old launcher";

    wchar_t modulePath[2048] = {};
    lstrcpynW(modulePath, AnsiToWideString(dir + "\\TesselMgr.exe").c_str(), 2048);
    NoActions actions;
    CleanupOnExit(modulePath, dir, actions);

    EXPECT_EQ("old launcher", Read(dir + "\\TesselMgrLauncher.exe"));
    EXPECT_TRUE(GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES);
}

} // namespace
