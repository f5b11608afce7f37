#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "DesktopShortcut.h"
#include "ShellLinkFields.h"
#include "TestFiles.h"
#include "TextConvert.h"

namespace {

class DesktopShortcutTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(DesktopShortcutTest, SavesTargetIconWorkingFolderAndDescription)
{
    std::wstring folder = AnsiToWideString(FreshFolder("shortcut_plain"));
    ASSERT_EQ(S_OK, CreateDesktopShortcut(L"C:\\Tarvo\\small.ico", L"C:\\Tarvo\\TesselMgrLauncher.exe", folder,
                                          L"C:\\Tarvo"));
    LinkFields link = LoadLink(folder + L"\\Tarvo控制台.lnk");
    EXPECT_EQ(L"C:\\Tarvo\\TesselMgrLauncher.exe", link.path);
    EXPECT_EQ(L"", link.arguments);
    EXPECT_EQ(L"Tarvo控制台", link.description);
    EXPECT_EQ(L"C:\\Tarvo\\small.ico", link.icon);
    EXPECT_EQ(0, link.iconIndex);
    EXPECT_EQ(L"C:\\Tarvo", link.workingDir);
    EXPECT_EQ(SW_SHOWNORMAL, link.showCmd);
}

TEST_F(DesktopShortcutTest, QuotedTargetIsSplitIntoPathAndArguments)
{
    std::wstring folder = AnsiToWideString(FreshFolder("shortcut_quoted"));
    ASSERT_EQ(S_OK, CreateDesktopShortcut(L"", L"\"C:\\Program Files\\Tarvo\\a.exe\" -quiet -x", folder, L""));
    LinkFields link = LoadLink(folder + L"\\Tarvo控制台.lnk");
    EXPECT_EQ(L"C:\\Program Files\\Tarvo\\a.exe", link.path);
    EXPECT_EQ(L"-quiet -x", link.arguments);
}

TEST_F(DesktopShortcutTest, EmptyTargetPointsAtTheRunningProgram)
{
    std::wstring folder = AnsiToWideString(FreshFolder("shortcut_self"));
    ASSERT_EQ(S_OK, CreateDesktopShortcut(L"", L"", folder, L""));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiW(self, LoadLink(folder + L"\\Tarvo控制台.lnk").path.c_str()));
}

TEST_F(DesktopShortcutTest, WithoutAFolderNothingIsSaved)
{
    EXPECT_EQ(87, CreateDesktopShortcut(L"", L"C:\\a.exe", L"", L""));
}

} // namespace
