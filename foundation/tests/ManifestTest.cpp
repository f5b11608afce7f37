/*
 * Tests how a manifest in INI form is read and which of its entries are accepted.
 * ReadManifestSections lists the sections, ReadManifestValue and ReadManifestEntry fetch their
 * values, and IsValidEntry and StaysInsideInstallDir judge the result. The reading tests write
 * real files, each in a folder of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Manifest.h"
#include "TestFiles.h"
#include "TextConvert.h"

namespace {

// Writes the text's bytes unchanged and returns the path in the wide form the manifest functions
// take.
std::wstring WriteManifest(const std::string& name, const std::string& text)
{
    std::string path = FreshFolder(name) + "\\TesselMgr.txt";
    WriteWholeFile(path, text);
    return AnsiToWideString(path);
}

} // namespace

TEST(ManifestTest, SavePathMustStayInsideTheInstallation)
{
    // A ".." is refused as a whole path part, even in "skin/..", but dots within a name such as
    // "a..b" pass. Any colon in these paths is refused, be it a drive, a drive-relative path or a
    // stream. \xFF23\xFF2F\xFF2E is CON in full-width letters, and \x00B9 is a superscript 1 that
    // would make COM1.
    struct Case {
        const wchar_t* path;
        bool inside;
    } cases[] = {
        {L"TesselMgr.exe", true},        {L"skin/main.xml", true},     {L"skin\\a\\b.png", true},
        {L"a..b/c..", true},             {L"./x.dll", true},           {L"", false},
        {L"..\\evil.exe", false},        {L"skin/../../evil.exe", false}, {L"skin/..", false},
        {L"C:\\Windows\\evil.exe", false}, {L"C:evil.exe", false},     {L"\\evil.exe", false},
        {L"/evil.exe", false},           {L"\\\\host\\share\\x", false}, {L"x.txt:stream", false},
        // Devices, also in the spellings best fit turns into device names.
        {L"nul.txt", false},             {L"skin/COM\x00B9.txt", false}, {L"\xFF23\xFF2F\xFF2E", false},
        // Only paths the ANSI code page spells exactly: best fit would turn "¥" into a separator
        // under 932 (here 936 turns it into "￥", another file).
        {L"a\x00A5..\x00A5evil.exe", false}, {L"\x0E01.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, StaysInsideInstallDir(c.path)) << c.path;
}

TEST(ManifestTest, EntryNeedsA32CharacterMd5AndASafePath)
{
    const std::wstring md5(32, L'a');
    EXPECT_TRUE(IsValidEntry({md5, L"a.txt", L""}));
    // Lengths of 31 and 33 are both refused, so the length must be exact. The empty version in
    // these entries is no obstacle.
    EXPECT_FALSE(IsValidEntry({md5.substr(1), L"a.txt", L""}));
    EXPECT_FALSE(IsValidEntry({md5 + L"a", L"a.txt", L""}));
    EXPECT_FALSE(IsValidEntry({md5, L"", L""}));
    EXPECT_FALSE(IsValidEntry({md5, L"../a.txt", L""}));
}

TEST(ManifestTest, SectionsComeInTheFilesOrderAndValuesFallBackToTheDefault)
{
    std::wstring file = WriteManifest("manifest_sections", "[zeta]\nmd5=AB\nSavePath=z.txt\n"
                                                           "[alpha]\nVersion=1.2.3.4\n"
                                                           "[中文]\nSavePath=目录/文件.txt\n");
    // The entry already in the list must survive: sections are appended, and the returned count
    // covers only the new ones.
    std::vector<std::wstring> list = {L"kept"};
    EXPECT_EQ(3, ReadManifestSections(file, list));
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"zeta", L"alpha", L"中文"}), list);

    EXPECT_EQ(L"AB", ReadManifestValue(L"zeta", file, L"md5", L"none"));
    // The section exists but lacks the key, and that too yields the default.
    EXPECT_EQ(L"none", ReadManifestValue(L"alpha", file, L"md5", L"none"));
    EXPECT_EQ(L"目录/文件.txt", ReadManifestValue(L"中文", file, L"SavePath", L""));

    ManifestEntry entry = ReadManifestEntry(file, L"alpha");
    // ReadManifestEntry reports missing keys as empty strings, which IsValidEntry then refuses.
    EXPECT_EQ(L"", entry.md5);
    EXPECT_EQ(L"", entry.savePath);
    EXPECT_EQ(L"1.2.3.4", entry.version);
}

TEST(ManifestTest, MissingOrEmptyManifestHasNoSections)
{
    std::vector<std::wstring> list;
    // A missing file and an empty one look the same to the caller: a count of 0 and an unchanged
    // list.
    EXPECT_EQ(0, ReadManifestSections(L"C:\\no\\such\\TesselMgr.txt", list));
    EXPECT_EQ(0, ReadManifestSections(WriteManifest("manifest_empty", ""), list));
    EXPECT_TRUE(list.empty());
}

TEST(ManifestTest, LongValuesAreCutTo511Characters)
{
    std::wstring file = WriteManifest("manifest_long", "[a]\nSavePath=" + std::string(600, 'x') + "\n");
    // An overlong value comes back shortened, not replaced by the default.
    EXPECT_EQ(std::wstring(511, L'x'), ReadManifestValue(L"a", file, L"SavePath", L""));
}

TEST(ManifestTest, Md5TextComparesWithoutCase)
{
    EXPECT_TRUE(CompareMd5Text(L"0123456789abcdefABCDEF0123456789", L"0123456789ABCDEFabcdef0123456789"));
    // The two texts differ only in their last character, so a comparison that stops early would
    // fail here.
    EXPECT_FALSE(CompareMd5Text(L"0123456789abcdef0123456789abcdef", L"0123456789abcdef0123456789abcde0"));
    EXPECT_FALSE(CompareMd5Text(L"", L"0123456789abcdef0123456789abcdef"));
}
