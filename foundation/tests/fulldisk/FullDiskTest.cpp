// Run by tests/full_disk_gtest.py as on a disk that fills up: no file this program writes grows past
// 64 KB, and "large.bin" beside it is larger than that.
#include <gtest/gtest.h>

#include <string>

#include "FileUpdater.h"
#include "Files.h"
#include "TestFiles.h"

namespace {

TEST(FullDiskTest, CopyCutPartWayLeavesTheInstalledFileWhole)
{
    const std::string folder = FreshFolder("full-disk");
    const std::string newFile = GetExeDir() + "\\large.bin";
    const std::string installed = folder + "\\app.bin";
    WriteWholeFile(installed, "old");
    // The new file cannot be moved into place either: the fallback fails too.
    HANDLE held = CreateFileA(newFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    EXPECT_EQ(kUpdateFailed, UpdateFile(newFile, installed, false));
    CloseHandle(held);

    EXPECT_EQ("old", ReadWholeFile(installed));
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    int entries = 0;
    do {
        entries += found.cFileName[0] != '.';
    } while (FindNextFileA(find, &found));
    FindClose(find);
    EXPECT_EQ(1, entries) << "nothing but the installed file is left beside it";
}

} // namespace
