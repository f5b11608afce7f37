#include <gtest/gtest.h>

#include "TextConvert.h"
#include "TestFiles.h"
#include "Versions.h"

namespace {

TEST(VersionsTest, DottedNumbersCompareNumericallyPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"2.1.8.8", "2.1.8.10", -1},
        {"2.1.8.10", "2.1.8.8", 1},
        {"1.10", "1.9", 1},
        {"1.0", "1", 0},
        {"1.0.0.0", "1", 0},
        {"1", "1.0.0.1", -1},
        {"", "", 0},
        {"", "0.0", 0},
        {"", "0.1", -1},
        {"3", "2.99.99", 1},
        {"01.2", "1.02", 0},
        // 64-bit parts: larger than 32 bits, still ordered.
        {"1.4294967296", "1.4294967295", 1},
        {"9999999999.0", "10000000000.0", -1},
        // Other characters are not rejected: each adds its code minus 48.
        {"1.a", "1.49", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, CompareVersion(c.a, c.b)) << c.a << " vs " << c.b;
        std::wstring a = AnsiToWideString(c.a), b = AnsiToWideString(c.b);
        EXPECT_EQ(c.result, CompareVersionW(a.c_str(), b.c_str())) << c.a << " vs " << c.b;
    }
}

TEST(VersionsTest, EqualTextsAreEqualWithoutParsing)
{
    // Numbers this long would wrap when parsed; equal texts never are.
    std::string huge(60, '9');
    EXPECT_EQ(0, CompareVersion(huge.c_str(), huge.c_str()));
}

TEST(VersionsTest, FileVersionComesFromTheFixedVersionResource)
{
    struct Case {
        std::string file;
        std::wstring version;
    } cases[] = {
        {HelperPath("TarvoProbe_1_2_3_4.exe"), L"1.2.3.4"},
        {HelperPath("TarvoProbe_1_2_3_10.exe"), L"1.2.3.10"},
        {HelperPath("TarvoProbe_1_0_0_1.exe"), L"1.0.0.1"},
        {HelperPath("TarvoProbe.exe"), L""},
        {HelperPath("no-such-file.exe"), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.version, GetFileVersionString(AnsiToWideString(c.file))) << c.file;
}

} // namespace
