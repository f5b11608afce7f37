/*
 * Tests the values that describe a machine and its processes: usable network adapters, the
 * system's name, the hashed machine sign, the boot id, tokens and the lookup of a child process.
 * The rules are checked on made-up input through functions such as AppendUsableAdapters,
 * OsNamePart and PcSignOf. Functions that read the real system are mostly held to a pattern, since
 * their results differ between machines. The adapter tests also follow the counter in CSystemInfo
 * that decides when an adapter is logged.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Md5.h"
#include "NetAdapters.h"
#include "StartupContext.h"
#include "SystemInfo.h"
#include "TestFiles.h"

namespace {

// The low first byte and the hex letters show that the text form pads with zeros and uses upper
// case: 00-1A-2B-3C-4D-5E.
const std::vector<unsigned char> kMac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

// Builds an adapter as the enumeration would deliver it, with the fields the tests don't vary set
// to fixed values.
RawAdapter Raw(const std::wstring& description, std::vector<unsigned char> mac, std::vector<std::string> addresses)
{
    RawAdapter raw;
    raw.adapterName = "{guid}";
    raw.description = description;
    raw.physicalAddress = mac;
    raw.unicastAddresses = addresses;
    // The two speeds differ so that a swap of transmit and receive is noticed.
    raw.transmitLinkSpeed = 1000000000ULL;
    raw.receiveLinkSpeed = 100000000ULL;
    return raw;
}

TEST(NetAdaptersTest, FilterKeepsOnlyRealAdaptersAndNamesThemByTheLastAddress)
{
    struct Case {
        const char* what;
        RawAdapter raw;
        bool kept;
        const char* ip;
    } cases[] = {
        {"ordinary", Raw(L"Intel(R) Ethernet", kMac, {"fe80::1", "192.168.1.20"}), true, "192.168.1.20"},
        {"last address IPv6", Raw(L"Intel", kMac, {"192.168.1.20", "fe80::1"}), true, "fe80::1"},
        {"no address (down)", Raw(L"ifb0", kMac, {}), true, ""},
        {"unformattable family", Raw(L"nic", kMac, {""}), true, ""},
        {"loopback", Raw(L"lo", kMac, {"127.0.0.1"}), false, ""},
        {"any address", Raw(L"nic", kMac, {"0.0.0.0"}), false, ""},
        {"link-local IPv4", Raw(L"nic", kMac, {"169.254.3.4"}), false, ""},
        {"link-local only first", Raw(L"nic", kMac, {"169.254.3.4", "10.0.0.2"}), true, "10.0.0.2"},
        {"VMware", Raw(L"VMware Network Adapter", kMac, {"10.0.0.2"}), false, ""},
        {"Virtual", Raw(L"Hyper-V Virtual Ethernet", kMac, {"10.0.0.2"}), false, ""},
        {"virtual lower case is kept", Raw(L"my virtual nic", kMac, {"10.0.0.2"}), true, "10.0.0.2"},
        {"MAC of 8 bytes", Raw(L"nic", {1, 2, 3, 4, 5, 6, 7, 8}, {"10.0.0.2"}), false, ""},
        {"no MAC", Raw(L"nic", {}, {"10.0.0.2"}), false, ""},
        {"zero MAC", Raw(L"nic", {0, 0, 0, 0, 0, 0}, {"10.0.0.2"}), false, ""},
    };
    for (const Case& c : cases) {
        // A new CSystemInfo for each case keeps the log counter of one case from affecting the
        // next.
        CSystemInfo info;
        std::vector<AdapterInfo> out;
        AppendUsableAdapters(info, {c.raw}, out);
        // This must stop the test on a mismatch, because out[0] is read below.
        ASSERT_EQ(c.kept ? 1u : 0u, out.size()) << c.what;
        if (c.kept) {
            EXPECT_EQ(c.ip, out[0].ip) << c.what;
            EXPECT_EQ("00-1A-2B-3C-4D-5E", out[0].mac) << c.what;
            EXPECT_EQ("{guid}", out[0].adapterName) << c.what;
            EXPECT_EQ(1000000000ULL, out[0].transmitLinkSpeed) << c.what;
            EXPECT_EQ(100000000ULL, out[0].receiveLinkSpeed) << c.what;
        }
    }
}

TEST(NetAdaptersTest, DescriptionIsConvertedToTheAnsiCodePage)
{
    CSystemInfo info;
    std::vector<AdapterInfo> out;
    AppendUsableAdapters(info, {Raw(L"网卡 1", kMac, {"10.0.0.2"})}, out);
    ASSERT_EQ(1u, out.size());
    // The expected text is a narrow literal, so the comparison holds only where the literal's
    // encoding and the ANSI code page agree.
    EXPECT_EQ("网卡 1", out[0].description);
}

TEST(NetAdaptersTest, OneAdapterIsLoggedThenTwentyOneEnumerationsPass)
{
    CSystemInfo info;
    std::vector<RawAdapter> two = {Raw(L"first", kMac, {"10.0.0.1"}), Raw(L"second", kMac, {"10.0.0.2"})};
    std::vector<AdapterInfo> out;
    LogMark mark;
    AppendUsableAdapters(info, two, out);
    std::string logged = mark.NewText();
    // The receive speed is written before the transmit speed. A new CSystemInfo logs on its first
    // pass, and only the first usable adapter gets a line.
    EXPECT_NE(std::string::npos,
              logged.find("mac:00-1A-2B-3C-4D-5E,ip:10.0.0.1,Description:first,100000000,1000000000\n"));
    EXPECT_EQ(std::string::npos, logged.find("second"));
    // Logging sets the counter back to 0, and the count of enumerations below starts from there.
    EXPECT_EQ(0, info.adapterLogCounter);

    // GetNetAdapters adds one per enumeration; 21 enumerations must end before the next line.
    for (int enumeration = 1; enumeration <= 20; ++enumeration) {
        // AppendUsableAdapters doesn't advance the counter itself, so the test adds the step
        // GetNetAdapters would. Counts 1 to 20 stay silent and 21 logs again.
        ++info.adapterLogCounter;
        LogMark quiet;
        AppendUsableAdapters(info, two, out);
        EXPECT_EQ("", quiet.NewText()) << enumeration;
    }
    ++info.adapterLogCounter;
    LogMark again;
    AppendUsableAdapters(info, two, out);
    EXPECT_NE(std::string::npos, again.NewText().find("Description:first"));
}

TEST(NetAdaptersTest, SystemEnumerationListsOnlyWellFormedAdapters)
{
    CSystemInfo info;
    // The blank entry must be gone after the call: its mac would fail the pattern below if the
    // list were only added to.
    std::vector<AdapterInfo> out = {AdapterInfo()};
    ASSERT_TRUE(GetNetAdapters(info, out));
    // 1 after logging an adapter, 10001 when none was usable.
    EXPECT_TRUE(info.adapterLogCounter == 1 || info.adapterLogCounter == 10001) << info.adapterLogCounter;
    for (const AdapterInfo& adapter : out) {
        EXPECT_TRUE(std::regex_match(adapter.mac, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << adapter.mac;
        EXPECT_NE("00-00-00-00-00-00", adapter.mac);
        EXPECT_NE("127.0.0.1", adapter.ip);
    }
}

// This choice differs from AppendUsableAdapters in taking a 169.254 address. The first acceptable
// adapter wins, so "Later" isn't reached.
TEST(LegacyAdapterTest, FallbackSkipsVirtualLoopbackAndZeroMacButAcceptsLinkLocal)
{
    std::vector<LegacyAdapter> adapters = {
        {"VMware Virtual Ethernet Adapter", "10.0.0.1", {1, 2, 3, 4, 5, 6}},
        {"Loopback", "127.0.0.1", {1, 2, 3, 4, 5, 6}},
        {"Unplugged", "0.0.0.0", {1, 2, 3, 4, 5, 6}},
        {"Zero", "10.0.0.3", {0, 0, 0, 0, 0, 0}},
        {"Link local", "169.254.7.8", {0xab, 0xcd, 0xef, 0x01, 0x02, 0x03}},
        {"Later", "10.0.0.9", {1, 2, 3, 4, 5, 6}},
    };
    // The placeholder text shows whether the outputs were written.
    std::string ip = "untouched", mac = "untouched";
    ASSERT_TRUE(ChooseLegacyAdapter(adapters, ip, mac));
    EXPECT_EQ("169.254.7.8", ip);
    EXPECT_EQ("AB-CD-EF-01-02-03", mac);

    // Erasing from index 4 leaves just the four unacceptable adapters. A failed choice must leave
    // both outputs as they were.
    adapters.erase(adapters.begin() + 4, adapters.end());
    ip = mac = "untouched";
    EXPECT_FALSE(ChooseLegacyAdapter(adapters, ip, mac));
    EXPECT_EQ("untouched", ip);
    EXPECT_EQ("untouched", mac);
}

TEST(OsNameTest, VersionTableNamesEachSystem)
{
    // These are the Windows product type values. The 6.2 row with type 2, a domain controller,
    // must also get the server name.
    const BYTE workstation = 1, server = 3;
    // One version query and the name expected for it. The suite value is compared as a whole:
    // under 5.1, 0x200 gives Home Edition but 0x300 gives Professional. Names end in a space
    // because the build text is joined straight on, and an unlisted version such as 6.4 gives an
    // empty name.
    struct Case {
        DWORD major, minor;
        WORD suite;
        BYTE type;
        bool r2;
        const char* name;
    } cases[] = {
        {5, 0, 2, server, false, "Microsoft Windows 2000 Advanced Server "},
        {5, 0, 0x82, server, false, "Microsoft Windows 2000 "},
        {5, 1, 0x40, workstation, false, "Microsoft Windows XP Embedded "},
        {5, 1, 0x200, workstation, false, "Microsoft Windows XP Home Edition "},
        {5, 1, 0x300, workstation, false, "Microsoft Windows XP Professional "},
        {5, 2, 0x400, server, false, "Microsoft Windows Server 2003 Web Edition "},
        {5, 2, 0x4000, server, false, "Microsoft Windows Server 2003 Compute Cluster Edition "},
        {5, 2, 0x2000, server, false, "Microsoft Windows Server 2003 Storage Server "},
        {5, 2, 0x80, server, false, "Microsoft Windows Server 2003 Datacenter Edition "},
        {5, 2, 2, server, false, "Microsoft Windows Server 2003 Enterprise Edition "},
        {5, 2, 0x2000, server, true, "Microsoft Windows Server 2003 R2 Storage Server "},
        {5, 2, 2, server, true, "Microsoft Windows Server 2003 "},
        {5, 2, 0, workstation, false, "Microsoft Windows Server 2003 "},
        {5, 3, 0, workstation, false, ""},
        {6, 0, 0x200, workstation, false, "Microsoft Windows Vista Home "},
        {6, 0, 0x300, workstation, false, "Microsoft Windows Vista "},
        {6, 0, 0x80, server, false, "Microsoft Windows Server 2008 Datacenter Server "},
        {6, 0, 2, server, false, "Microsoft Windows Server 2008 Enterprise "},
        {6, 0, 0x12, server, false, "Microsoft Windows Server 2008 "},
        {6, 1, 0, workstation, false, "Microsoft Windows 7 "},
        {6, 1, 0, server, false, "Microsoft Windows Server 2008 R2 "},
        {6, 2, 0, workstation, false, "Microsoft Windows 8 "},
        {6, 2, 0, 2, false, "Microsoft Windows Server 2012 "},
        {6, 3, 0, workstation, false, "Microsoft Windows 8.1 "},
        {6, 3, 0, server, false, "Microsoft Windows Server 2012 R2 "},
        {6, 4, 0, workstation, false, ""},
        {10, 0, 0, workstation, false, "Microsoft Windows 10 "},
        {10, 0, 0, server, false, "Microsoft Windows Server 2016 "},
        {11, 0, 0, workstation, false, ""},
        {4, 0, 0, workstation, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, OsNamePart(c.major, c.minor, c.suite, c.type, c.r2)) << c.major << "." << c.minor;
}

TEST(OsNameTest, BuildServicePackAndWordSizeFollowTheName)
{
    EXPECT_EQ("Microsoft Windows 7 build 7601 Service Pack 1 64bit",
              ComposeOsName("Microsoft Windows 7 ", 7601, "Service Pack 1", true));
    // An empty service pack leaves no double space behind the build number.
    EXPECT_EQ("Microsoft Windows 10 build 19045 32bit", ComposeOsName("Microsoft Windows 10 ", 19045, "", false));
    EXPECT_EQ("build 0 64bit", ComposeOsName("", 0, "", true));
    // The real system's name can't be known here, so only the order of its parts is checked.
    EXPECT_TRUE(std::regex_match(GetOsName(), std::regex(".*build \\d+( .+)? (32|64)bit"))) << GetOsName();
}

TEST(PcSignTest, SignHashesTheFieldsWithTheGreatestMac)
{
    AdapterInfo low, high;
    // MACs compare as text, so "F0-..." is greater than "0A-..." and the high adapter goes into
    // the sign.
    low.mac = "0A-00-00-00-00-01";
    low.adapterName = "{low}";
    high.mac = "F0-00-00-00-00-01";
    high.adapterName = "{high}";
    // The fields are joined without separators: system name, the two numbers in decimal, then the
    // MAC and name of the chosen adapter. Changing the order or format of a field changes the
    // sign.
    std::string expected = Md5String("Microsoft Windows 7 build 7601 64bit" + std::string("500107862016") +
                                     "8589934592" + "F0-00-00-00-00-01{high}");
    EXPECT_EQ(expected, PcSignOf("Microsoft Windows 7 build 7601 64bit", 500107862016ULL, 8589934592ULL, {low, high}));
    // The adapters in reverse order must give the same sign, so it doesn't depend on the order of
    // enumeration.
    EXPECT_EQ(expected, PcSignOf("Microsoft Windows 7 build 7601 64bit", 500107862016ULL, 8589934592ULL, {high, low}));
    // Without an adapter the MAC and name add nothing, and zero is still written as "0".
    EXPECT_EQ(Md5String("os00"), PcSignOf("os", 0, 0, {}));
    EXPECT_TRUE(std::regex_match(GetPcSign(), std::regex("[0-9a-f]{32}")));
}

TEST(BootIdTest, IdWritesTheDigestCharactersAsHexCodes)
{
    // md5("") = d41d8cd98f00b204...
    const std::string emptyId = "64343164386364393866303062323034";
    EXPECT_EQ(emptyId, BootIdOf(""));
    // A null first argument or an empty MAC gives the id of the empty text, not an empty string.
    EXPECT_EQ(emptyId, GetBootId(nullptr, "00-1A-2B-3C-4D-5E"));
    EXPECT_EQ(emptyId, GetBootId("12345", ""));

    // The MAC loses its dashes in the hashed text.
    EXPECT_EQ("g=12345m=001A2B3C4D5Et=5:6:7:8-9/10/2026", BootIdText("12345", "00-1A-2B-3C-4D-5E", "5:6:7:8-9/10/2026"));
    std::string id = GetBootId("12345", "00-1A-2B-3C-4D-5E");
    // Codes 30 to 39 are the digits and 61 to 66 the letters a to f, the characters a lower-case
    // digest can hold.
    EXPECT_TRUE(std::regex_match(id, std::regex("(3[0-9]|6[1-6]){16}"))) << id;
    // Repeated calls must agree, so the time used in the id must not move between them.
    EXPECT_EQ(id, GetBootId("12345", "00-1A-2B-3C-4D-5E"));
}

TEST(TokensTest, GuidAndRandomTokenShapes)
{
    std::string guid = MakeGuidString();
    EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << guid;
    EXPECT_NE(guid, MakeGuidString());

    int letters = 0, digits = 0;
    for (int i = 0; i < 40; ++i) {
        std::string token = MakeRandomToken();
        ASSERT_TRUE(std::regex_match(token, std::regex("[A-Z0-9]{16}"))) << token;
        for (char c : token)
            (c >= 'A' ? letters : digits)++;
        // The tick count seeds the generator and may advance only every 10 to 16 ms. Without the
        // pause many tokens would repeat and the letter count would rest on few samples.
        Sleep(16);
    }
    // About two letters for each digit.
    EXPECT_GT(letters, digits);
    // 40 tokens of 16 give 640 characters. Two letters to a digit would be about 427 to 213, far
    // from both limits.
    EXPECT_GT(digits * 4, letters);
}

TEST(TokensTest, TokensWithinOneTickAreEqual)
{
    // The generator is reseeded with the tick count: two tokens made within one tick match.
    for (int attempt = 0; attempt < 100; ++attempt) {
        DWORD before = GetTickCount();
        std::string first = MakeRandomToken();
        std::string second = MakeRandomToken();
        // An unchanged tick count shows that both tokens were made within that tick. Otherwise the
        // pair proves nothing and another is tried.
        if (GetTickCount() != before)
            continue;
        EXPECT_EQ(first, second);
        return;
    }
    GTEST_SKIP() << "no two tokens fell within one tick";
}

TEST(MachineTest, NameAndChildProcessLookup)
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof(name);
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(name, GetPcName());

    // The helper is told to sleep for 20 seconds so that it is still running during the lookups.
    // It is ended below.
    HANDLE child = StartProgram(HelperPath("TarvoProbe.exe"), "sleep 20000");
    ASSERT_NE(nullptr, child);
    DWORD pid = 12345;
    // The name matches without regard to case, and the parent process must match as well.
    EXPECT_TRUE(FindChildProcess(L"tarvoprobe.EXE", GetCurrentProcessId(), &pid));
    EXPECT_EQ(GetProcessId(child), pid);
    pid = 12345;
    // The helper has started no such child, so the right name under the wrong parent finds nothing
    // and pid keeps its value.
    EXPECT_FALSE(FindChildProcess(L"TarvoProbe.exe", GetProcessId(child), &pid));
    EXPECT_EQ(12345u, pid);
    TerminateProcess(child, 0);
    CloseHandle(child);
}

} // namespace
