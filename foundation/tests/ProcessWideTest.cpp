#include <gtest/gtest.h>

#include <winsock2.h>

#include "Files.h"
#include "LogWriter.h"
#include "ProcessWide.h"
#include "TestFiles.h"

namespace {

// Everything here runs after static initialisation, as the entry point would.
TEST(ProcessWideTest, ObjectsWereBuiltInOrderBeforeTheEntryPoint)
{
    ASSERT_NE(nullptr, g_systemInfo);
    std::string log = ReadWholeFile(CLogWriter::Instance().CurrentPath());
    std::string ip, mac;
    bool found = GetLocalIpMac(ip, mac);
    if (found) {
        EXPECT_NE(std::string::npos, log.find("ip=" + ip + ",mac=" + mac + "\n"));
    }
    // The start-up context enumerated once through the already-built system information: one
    // enumeration ended (1 after a logged adapter, 10001 without one). Had the system information
    // been built after the context, the counter would read 10000.
    if (log.find("mac:") != std::string::npos)
        EXPECT_GE(g_systemInfo->adapterLogCounter, 1);
    else
        EXPECT_GE(g_systemInfo->adapterLogCounter, 10001);
    EXPECT_NE(10000, g_systemInfo->adapterLogCounter);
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

TEST(ProcessWideTest, RelayAddressStartsEmptyAndKeepsTheLastStore)
{
    EXPECT_EQ("", GetRemoteServerIp());
    g_startupContext.SetRemoteServerIp("10.1.2.3");
    g_startupContext.SetRemoteServerIp("10.1.2.4");
    EXPECT_EQ("10.1.2.4", GetRemoteServerIp());
}

TEST(ProcessWideTest, LocalAddressIsCachedOnceFound)
{
    std::string ip1 = "x", mac1 = "x", ip2, mac2;
    if (!GetLocalIpMac(ip1, mac1)) {
        EXPECT_EQ("x", ip1);
        GTEST_SKIP() << "no usable adapter in this prefix";
    }
    ASSERT_TRUE(GetLocalIpMac(ip2, mac2));
    EXPECT_EQ(ip1, ip2);
    EXPECT_EQ(mac1, mac2);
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
