#include <gtest/gtest.h>

#include "TextConvert.h"
#include "TestFiles.h"
#include "Unzip.h"

namespace {

std::wstring W(const std::string& text)
{
    return AnsiToWideString(text);
}

TEST(UnzipTest, ItemNamesThatLeaveTheFolderAreRefused)
{
    struct Case {
        std::wstring name;
        bool safe;
        std::wstring relative;
    } cases[] = {
        {L"a/b/c.txt", true, L"a\\b\\c.txt"},
        {L"a\\b.txt", true, L"a\\b.txt"},
        {L"dir/", true, L"dir"},
        {L"./a/./b.txt", true, L"a\\b.txt"},
        {L"a/../b.txt", true, L"b.txt"},
        {L"a//b.txt", true, L"a\\b.txt"},
        {L"..a/b..txt", true, L"..a\\b..txt"},
        {L"../evil.txt", false, L""},
        {L"a/../../evil.txt", false, L""},
        {L"a\\..\\..\\evil.txt", false, L""},
        {L"/abs.txt", false, L""},
        {L"\\abs.txt", false, L""},
        {L"\\\\server\\share\\x.txt", false, L""},
        {L"C:/x.txt", false, L""},
        {L"C:x.txt", false, L""},
        {L"file.txt:stream", false, L""},
        {L"", false, L""},
        {L"..", false, L""},
        // Device names open the device in every folder, with or without an extension, in any case.
        {L"CON", false, L""},
        {L"nul.txt", false, L""},
        {L"Aux.tar.gz", false, L""},
        {L"prn", false, L""},
        {L"com1", false, L""},
        {L"COM9.log", false, L""},
        {L"lpt1", false, L""},
        {L"LPT9", false, L""},
        {L"nul .txt", false, L""},
        {L"a/con/b.txt", false, L""},
        {L"lpt3\\x.txt", false, L""},
        {L"./aux/", false, L""},
        {L"console.txt", true, L"console.txt"},
        {L"nul_/con1.txt", true, L"nul_\\con1.txt"},
        {L"com10.txt", true, L"com10.txt"},
        {L"com0", true, L"com0"},
        {L"lpt", true, L"lpt"},
        {L"xnul.txt", true, L"xnul.txt"},
    };
    for (const Case& c : cases) {
        std::wstring relative;
        EXPECT_EQ(c.safe, SafeItemPath(c.name, relative)) << "row " << (&c - cases);
        if (c.safe) {
            EXPECT_TRUE(c.relative == relative) << "row " << (&c - cases);
        }
    }
}

TEST(UnzipTest, ArchiveIsExtractedWithBackslashSeparatorsAndItsFolders)
{
    std::string root = FreshFolder("unzip-good");
    std::string zip = root + "\\good.zip";
    std::string dest = root + "\\out\\nested";
    MakeZip(zip, {
                     {"empty-folder/", "", true},
                     {"bin/app.txt", "application"},
                     {"bin/deep/er/data.bin", std::string("\0\1\2\3", 4)},
                     {"中文.txt", "gbk name"},
                     {u8"名字.txt", "utf-8 name", false, true},
                     {"zero.txt", ""},
                 });
    ASSERT_EQ(0, UnzipToDirectory(W(zip), W(dest)));
    EXPECT_TRUE(FileExists(dest + "\\empty-folder"));
    EXPECT_EQ("application", ReadWholeFile(dest + "\\bin\\app.txt"));
    EXPECT_EQ(std::string("\0\1\2\3", 4), ReadWholeFile(dest + "\\bin\\deep\\er\\data.bin"));
    EXPECT_EQ("gbk name", ReadWholeFile(dest + "\\中文.txt"));
    EXPECT_EQ("utf-8 name", ReadWholeFile(dest + "\\名字.txt"));
    EXPECT_TRUE(FileExists(dest + "\\zero.txt"));

    // Extracting again overwrites in place.
    EXPECT_EQ(0, UnzipToDirectory(W(zip), W(dest)));
}

TEST(UnzipTest, HostileArchivesWriteNothingOutsideTheTarget)
{
    const std::vector<std::string> hostile = {
        "../escaped.txt", "ok/../../escaped.txt", "..\\escaped.txt", "/escaped.txt", "C:/escaped.txt", "C:escaped.txt",
        // Serial and printer ports are left out: opening one might wait on hardware.
        "nul.txt", "NUL", "dir/Nul.dat", "sub/nul/x.txt",
    };
    for (const std::string& name : hostile) {
        std::string root = FreshFolder("unzip-hostile");
        std::string zip = root + "\\hostile.zip";
        std::string dest = root + "\\target";
        MakeZip(zip, {{"first.txt", "kept"}, {name, "escaped"}, {"after.txt", "never"}});
        EXPECT_EQ(kUnzipRefusedName, UnzipToDirectory(W(zip), W(dest))) << name;
        EXPECT_EQ("kept", ReadWholeFile(dest + "\\first.txt")) << name;
        EXPECT_FALSE(FileExists(dest + "\\after.txt")) << name;
        EXPECT_FALSE(FileExists(root + "\\escaped.txt")) << name;
        EXPECT_FALSE(FileExists("C:\\escaped.txt")) << name;
        EXPECT_FALSE(FileExists("escaped.txt")) << name;
    }
}

TEST(UnzipTest, BadArgumentsAndArchivesGiveMinusOne)
{
    std::string root = FreshFolder("unzip-bad");
    std::string empty = root + "\\empty.zip";
    MakeZip(empty, {});
    std::string notZip = root + "\\not.zip";
    WriteWholeFile(notZip, "this is not an archive");
    WriteWholeFile(root + "\\a-file", "x");
    struct Case {
        std::string zip, dest;
    } cases[] = {
        {"", root + "\\out"},
        {empty, ""},
        {root + "\\missing.zip", root + "\\out"},
        {notZip, root + "\\out"},
        {empty, root + "\\out"},
        {empty, root + "\\a-file\\below"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(-1, UnzipToDirectory(W(c.zip), W(c.dest))) << c.zip << " -> " << c.dest;
}

} // namespace
