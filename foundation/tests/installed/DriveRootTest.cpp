// Run by drive_root_test.py, which maps the drive TARVO_SCRATCH_DRIVE onto a scratch folder holding
// "scratch-drive.txt": whatever a refused deletion might reach lies on that drive and nowhere else.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "Files.h"

namespace {

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    CloseHandle(file);
}

// Keeps the scratch drive's folder as the current directory for one test.
class CCurrentDirectory {
public:
    explicit CCurrentDirectory(const std::string& dir)
    {
        GetCurrentDirectoryA(MAX_PATH, m_previous);
        m_changed = SetCurrentDirectoryA(dir.c_str()) != FALSE;
    }
    ~CCurrentDirectory() { SetCurrentDirectoryA(m_previous); }
    bool Changed() const { return m_changed; }

private:
    char m_previous[MAX_PATH] = {};
    bool m_changed = false;
};

TEST(DriveRootTest, EmptyPathsAndDriveRootsAreRefused)
{
    const char* letter = getenv("TARVO_SCRATCH_DRIVE");
    ASSERT_NE(nullptr, letter);
    const std::string drive = letter;
    ASSERT_EQ(2u, drive.size());
    // Nothing is tried unless the drive is the scratch folder the driver mapped.
    ASSERT_TRUE(FileExists(drive + "\\scratch-drive.txt"));
    CreateDirectoryA((drive + "\\current").c_str(), nullptr);
    WriteFile(drive + "\\keep.txt");
    WriteFile(drive + "\\current\\keep.txt");
    {
        CCurrentDirectory current(drive + "\\current");
        ASSERT_TRUE(current.Changed());
        const std::string refused[] = {"", drive, drive + "\\", drive + "/", "\\", "/", drive + "\\current\\..", "..",
                                       drive + "\\.\\"};
        for (const std::string& dir : refused) {
            EXPECT_FALSE(DeleteDirectoryTree(dir)) << "[" << dir << "]";
            EXPECT_TRUE(FileExists(drive + "\\keep.txt")) << "[" << dir << "]";
            EXPECT_TRUE(FileExists(drive + "\\current\\keep.txt")) << "[" << dir << "]";
        }
    }
    // A folder below the root is still removed.
    EXPECT_TRUE(DeleteDirectoryTree(drive + "\\current"));
    EXPECT_FALSE(FileExists(drive + "\\current"));
    EXPECT_TRUE(FileExists(drive + "\\keep.txt"));
}

} // namespace
