#include <gtest/gtest.h>

#include <winsock2.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files.h"
#include "LogWriter.h"
#include "ProcessWide.h"
#include "TestFiles.h"

namespace {

// Everything here runs after static initialisation, as the entry point would.
TEST(ProcessWideTest, ObjectsWereBuiltInOrderBeforeTheEntryPoint)
{
    ASSERT_NE(nullptr, g_systemInfo);
    // Read before anything here enumerates again. The start-up context enumerated once through the
    // already-built system information: 1 after a logged adapter, 10001 without one. Had the system
    // information been built after the context, its constructor would have reset the count to 10000.
    const int enumerationsAtEntry = g_systemInfo->adapterLogCounter;
    EXPECT_TRUE(enumerationsAtEntry == 1 || enumerationsAtEntry == 10001) << enumerationsAtEntry;

    std::string log = ReadWholeFile(CLogWriter::Instance().CurrentPath());
    std::string ip, mac;
    if (GetLocalIpMac(ip, mac)) {
        EXPECT_NE(std::string::npos, log.find("ip=" + ip + ",mac=" + mac + "\n"));
    }
}

TEST(ProcessWideTest, SocketsAreReadyWithoutTheEntryPointAskingForThem)
{
    EXPECT_TRUE(IsWinsockVersion11(MAKEWORD(1, 1)));
    EXPECT_FALSE(IsWinsockVersion11(MAKEWORD(2, 2)));
    EXPECT_FALSE(IsWinsockVersion11(MAKEWORD(1, 0)));
    ASSERT_TRUE(WinsockAvailable());
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_NE(INVALID_SOCKET, s);
    closesocket(s);
}

// The TLS library's built-in configuration folder is the build machine's: on Windows a folder on
// the current drive that any user may create. CTest names a file that would leave nothing to fetch.
TEST(ProcessWideTest, TheTlsLibraryReadsNoConfigurationFile)
{
    const char* config = getenv("OPENSSL_CONF");
    ASSERT_TRUE(config && GetFileAttributesA(config) != INVALID_FILE_ATTRIBUTES) << "run through CTest";
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EXPECT_NE(nullptr, sha256);
    EVP_MD_free(sha256);
}

TEST(ProcessWideTest, RelayAddressStartsEmptyAndKeepsTheLastStore)
{
    EXPECT_EQ("", GetRemoteServerIp());
    g_startupContext.SetRemoteServerIp("10.1.2.3");
    g_startupContext.SetRemoteServerIp("10.1.2.4");
    EXPECT_EQ("10.1.2.4", GetRemoteServerIp());
}

TEST(ProcessWideTest, LocalAddressIsCachedOnceFound)
{
    // Each search answers with the next of these; past the end it finds nothing.
    struct Found {
        std::string ip, mac;
    };
    const struct {
        const char* what;
        std::vector<Found> answers;
        int searchesAfterFourCalls; // the constructor's call included
        Found seen;                 // what the last call gives ("x" when nothing was found)
    } cases[] = {
        {"found at start", {{"10.0.0.5", "00-11-22-33-44-55"}, {"10.0.0.6", "66-77-88-99-AA-BB"}}, 1,
         {"10.0.0.5", "00-11-22-33-44-55"}},
        {"found on the second search", {{"", ""}, {"10.0.0.6", "66-77-88-99-AA-BB"}, {"10.0.0.7", "CC"}}, 2,
         {"10.0.0.6", "66-77-88-99-AA-BB"}},
        // An adapter without an address is no complete answer: the next call looks again.
        {"found without an address", {{"", "00-11-22-33-44-55"}, {"", "00-11-22-33-44-55"},
                                      {"10.0.0.8", "00-11-22-33-44-55"}}, 3, {"10.0.0.8", "00-11-22-33-44-55"}},
        {"never found", {}, 4, {"x", "x"}},
    };
    for (const auto& c : cases) {
        int searches = 0;
        LocalAddressFinder finder = [&](CSystemInfo&, std::string& ip, std::string& mac) {
            size_t index = searches++;
            if (index >= c.answers.size() || c.answers[index].mac.empty())
                return false;
            ip = c.answers[index].ip;
            mac = c.answers[index].mac;
            return true;
        };
        CSystemInfo info;
        CStartupContext context(info, finder);
        Found seen = {"x", "x"};
        for (int call = 0; call < 3; ++call)
            context.GetLocalIpMac(seen.ip, seen.mac);
        EXPECT_EQ(c.searchesAfterFourCalls, searches) << c.what;
        EXPECT_EQ(c.seen.ip, seen.ip) << c.what;
        EXPECT_EQ(c.seen.mac, seen.mac) << c.what;
    }
}

TEST(ProcessWideTest, ObjectsMadeAfterTheLogWriterStillLogWhenTheyEnd)
{
    std::string folder = FreshFolder("exit-order");
    std::string probe = folder + "\\probe.exe";
    CopyFileA(HelperPath("TarvoProbe.exe").c_str(), probe.c_str(), FALSE);
    HANDLE process = StartProgram(probe, "logatexit");
    ASSERT_TRUE(Ends(process, 10000));
    CloseHandle(process);

    WIN32_FIND_DATAA found = {};
    HANDLE find = FindFirstFileA((folder + "\\log\\probe*.log").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    FindClose(find);
    std::string log = ReadWholeFile(folder + "\\log\\" + found.cFileName);
    size_t address = log.find("  ip=");
    size_t ended = log.find("  probe object ended\n");
    ASSERT_NE(std::string::npos, ended) << log;
    if (address != std::string::npos)
        EXPECT_LT(address, ended);
}

} // namespace
