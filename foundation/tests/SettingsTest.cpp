/*
 * Writes small ini files into the temp folder, loads them and compares the resulting settings and
 * download limits. Bad or absent values never surface as errors: a text setting becomes empty and
 * a limit keeps its built-in value. Tests that write a file delete it when they are done.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "Files.h"
#include "Settings.h"

namespace {

// Replaces any file of that name. Binary mode keeps the line ends as written, and the temporary
// stream closes at the end of its statement, so the file is complete when the path is returned.
std::string WriteIni(const char* name, const std::string& body)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + name;
    std::ofstream(path, std::ios::binary) << body;
    return path;
}

} // namespace

TEST(SettingsTest, ReadsEveryKeyOfTheTarvoSection)
{
    // SharedKey also stands in an earlier section, to show that only the [Tarvo] one is read.
    std::string path = WriteIni("tarvo-settings-full.ini",
        "[Other]\nSharedKey=ignored\n"
        "[Tarvo]\nWebServiceUrl=https://api.test\nStatisticsHost=stats.test\nGateHost=gate.test\n"
        "GateIp=127.0.0.1\nRelayHost=relay.test\nRelayIp=127.0.0.2\nUpdateServerUrl=http://update.test\n"
        "AccountUrl=https://account.test\nPortalUrl=https://portal.test\nProductUrl=https://www.test\n"
        "HelpUrl=https://help.test\nSharedKey=0123456789abcdef\nCaBundle=certs\\ca.pem\n");
    TarvoSettings s = LoadSettingsFrom(path);
    EXPECT_EQ("https://api.test", s.webServiceUrl);
    EXPECT_EQ("stats.test", s.statisticsHost);
    EXPECT_EQ("gate.test", s.gateHost);
    EXPECT_EQ("127.0.0.1", s.gateIp);
    EXPECT_EQ("relay.test", s.relayHost);
    EXPECT_EQ("127.0.0.2", s.relayIp);
    EXPECT_EQ("http://update.test", s.updateServerUrl);
    EXPECT_EQ("https://account.test", s.accountUrl);
    EXPECT_EQ("https://portal.test", s.portalUrl);
    EXPECT_EQ("https://www.test", s.productUrl);
    EXPECT_EQ("https://help.test", s.helpUrl);
    EXPECT_EQ("0123456789abcdef", s.sharedKey);
    // A relative bundle path is taken from the executable's directory, not from the ini file's or
    // the current one.
    EXPECT_EQ(GetExeDir() + "\\certs\\ca.pem", s.caBundle);
    DeleteFileA(path.c_str());
}

TEST(SettingsTest, KeyOfAnotherLengthIsRefused)
{
    // Keys of 5 and 17 characters: one too short and one just past the accepted 16.
    for (const char* key : {"short", "0123456789abcdef0", ""}) {
        std::string path = WriteIni("tarvo-settings-key.ini", std::string("[Tarvo]\nSharedKey=") + key + "\n");
        EXPECT_EQ("", LoadSettingsFrom(path).sharedKey) << key;
        DeleteFileA(path.c_str());
    }
}

TEST(SettingsTest, MissingFileGivesEmptySettingsAndNoBundle)
{
    TarvoSettings s = LoadSettingsFrom("C:\\no\\such\\settings.ini");
    EXPECT_EQ("", s.webServiceUrl);
    EXPECT_EQ("", s.sharedKey);
    // Stays empty instead of becoming the bare executable directory.
    EXPECT_EQ("", s.caBundle);
}

// Time is given in seconds and size in megabytes. The largest accepted values are 86400 and 4096;
// one more falls back to the built-in limit, as do zero, signs, fractions and trailing letters.
TEST(SettingsTest, DownloadLimitsTakeOnlyWholeNumbersInRangeAndElseKeepTheBuiltInOnes)
{
    const unsigned long kBuiltInMs = 10 * 60 * 1000;
    const unsigned long long kMegabyte = 1024 * 1024;
    // 64-bit, because the largest size, 4096 megabytes, is 2^32 bytes and does not fit into 32
    // bits. The last row's 18446744073709551617 is 2^64 + 1: a parser that wrapped would take it
    // for 1.
    const unsigned long long kBuiltInBytes = 256 * kMegabyte;
    struct Case {
        const char* time;
        const char* size;
        unsigned long timeLimitMs;
        unsigned long long sizeLimitBytes;
    } cases[] = {
        {nullptr, nullptr, kBuiltInMs, kBuiltInBytes},
        {"4", "2", 4000, 2 * kMegabyte},
        {"86400", "4096", 86400000, 4096 * kMegabyte},
        {"86401", "4097", kBuiltInMs, kBuiltInBytes},
        {"0", "0", kBuiltInMs, kBuiltInBytes},
        {"-5", "+5", kBuiltInMs, kBuiltInBytes},
        {"12x", "1.5", kBuiltInMs, kBuiltInBytes},
        {"99999999999999999999999", "18446744073709551617", kBuiltInMs, kBuiltInBytes},
    };
    for (const Case& c : cases) {
        std::string body = "[Tarvo]\n";
        // A null time leaves out both keys, not just the first.
        if (c.time)
            body += std::string("DownloadTimeLimit=") + c.time + "\nDownloadSizeLimit=" + c.size + "\n";
        std::string path = WriteIni("tarvo-settings-limits.ini", body);
        DownloadLimits limits = LoadDownloadLimitsFrom(path);
        EXPECT_EQ(c.timeLimitMs, limits.timeLimitMs) << body;
        EXPECT_EQ(c.sizeLimitBytes, limits.sizeLimitBytes) << body;
        DeleteFileA(path.c_str());
    }
}
