/*
 * Tests the gate client on the local machine, where no gate answers: refused payloads, the
 * matching of performance packets, the ticker of the handler base and the end of the receiver
 * thread. Handlers that another thread calls are static or global, so they outlive a test that an
 * assertion ends early. The ticker tests share one place per process, and each stops its ticker at
 * the end so that the next can start.
 */
#include <gtest/gtest.h>

#include <winsock2.h>
#include <iphlpapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TXLRequestGataServer.h"
#include "TestLogSupport.h"

namespace {

class CountingHandler : public CHandleGateServerBase {
public:
    bool OnTick() override
    {
        ++ticks;
        return false;
    }
    bool OnPerformanceData(const char*) override { return false; }
    bool OnHolePunch(const unsigned char*) override { return false; }
    bool OnPerformancePacket(const UdpPacket*) override { return false; }
    bool OnIgnoredPacket(const UdpPacket*) override { return false; }
    bool OnForwardedMessage(const UdpPacket*) override { return false; }
    void OnGateAddress(const std::string& address) override { gateAddress = address; }

    // Atomic, because the ticker thread counts while the test reads.
    std::atomic<int> ticks{0};
    std::string gateAddress;
};

} // namespace

TEST(GateClientTest, PayloadOf1000BytesIsRefusedAndLogged)
{
    CTXLRequestGataServer gate;
    std::vector<unsigned char> payload(1000, 7);
    // Earlier tests may have logged the same line, so only the increase counts.
    int before = CountLogLines("[GataServer]发送给门服务器数据过长[1000]");
    EXPECT_EQ(-1, gate.SendPacket(1000, "127.0.0.1", payload.data(), 1));
    EXPECT_EQ(before + 1, CountLogLines("[GataServer]发送给门服务器数据过长[1000]"));
    EXPECT_EQ(-1, gate.SendPacket(-1, "127.0.0.1", payload.data(), 1));
    // 999 passes the length check that stops 1000 and gets as far as the socket, which is not open
    // yet.
    EXPECT_EQ(-1, gate.SendPacket(999, "127.0.0.1", payload.data(), 1)) << "no socket before registration";
}

TEST(GateClientTest, PerformanceDataIsAcceptedOnlyFromTheGateForTheViewedServer)
{
    CountingHandler handler;
    CTXLRequestGataServer gate;
    gate.SetHandler(&handler);
    gate.RegisterOnAddresses({}); // nothing to probe: the wildcard address at once
    ASSERT_EQ("127.0.0.1", gate.GetGateAddress());
    EXPECT_EQ("127.0.0.1", handler.gateAddress);
    EXPECT_GE(CountLogLines("外网socket绑定IP地址[0.0.0.0]"), 1);

    // Rows two to four each change one thing in the accepted first row: code, sender, port. The
    // long codes show the cut: "LONG-SERVER-CODE-" has exactly 17 characters and matches, while
    // the same text without its last hyphen has 16 and does not.
    struct Case {
        const char* viewed;
        const char* code;
        const char* sender;
        int port;
        bool accepted;
    } cases[] = {
        {"SRV1", "SRV1", "127.0.0.1", 12334, true},
        {"SRV1", "SRV2", "127.0.0.1", 12334, false},
        {"SRV1", "SRV1", "127.0.0.2", 12334, false},
        {"SRV1", "SRV1", "127.0.0.1", 12335, false},
        {"SRV1", "", "127.0.0.1", 12334, false},
        {"", "", "127.0.0.1", 12334, false}, // nothing is being viewed
        // A packet carries the first 17 bytes of a longer code.
        {"LONG-SERVER-CODE-0123456789", "LONG-SERVER-CODE-", "127.0.0.1", 12334, true},
        {"LONG-SERVER-CODE-0123456789", "LONG-SERVER-CODE", "127.0.0.1", 12334, false},
        {"LONG-SERVER-CODE", "LONG-SERVER-CODE-", "127.0.0.1", 12334, false},
    };
    for (const Case& c : cases) {
        gate.SetCurrentServer(c.viewed);
        EXPECT_EQ(c.accepted, gate.CheckPerformanceAck(c.code, c.sender, c.port))
            << c.viewed << " " << c.code << " " << c.sender << ":" << c.port;
    }

    // Makes SRV1 current again: without the stop, the packet checked last would be accepted as in
    // the first row.
    gate.SetCurrentServer("SRV1");
    gate.StopViewPerformance("SRV1");
    EXPECT_EQ("", gate.GetCurrentServer());
    EXPECT_FALSE(gate.CheckPerformanceAck("SRV1", "127.0.0.1", 12334));
}

TEST(GateClientTest, StopLogsOnlyForANamedServer)
{
    CTXLRequestGataServer gate;
    int before = CountLogLines("[GataServer]停止查看服务器[");
    gate.StopViewPerformance("");
    EXPECT_EQ(before, CountLogLines("[GataServer]停止查看服务器["));
    int named = CountLogLines("[GataServer]停止查看服务器[SRV9]性能数据.");
    gate.StopViewPerformance("SRV9");
    EXPECT_EQ(named + 1, CountLogLines("[GataServer]停止查看服务器[SRV9]性能数据."));
}

TEST(GateClientTest, LastDataTimeIsKeptForTheOwner)
{
    CTXLRequestGataServer gate;
    EXPECT_EQ(0, gate.GetLastDataTime());
    gate.SetLastDataTime(1700000000);
    EXPECT_EQ(1700000000, gate.GetLastDataTime());
}

namespace {

bool WaitUntil(const std::function<bool()>& done, DWORD ms)
{
    // The unsigned difference below stays right when GetTickCount wraps to 0.
    DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < ms)
        Sleep(20);
    // Asked once more to catch a condition met during the final Sleep.
    return done();
}

bool WaitFor(const std::atomic<bool>& flag, DWORD ms)
{
    return WaitUntil([&] { return flag.load(); }, ms);
}

// Kept for the whole run: a ticker that failed to stop could still call them.
CountingHandler s_firstOwner;
CountingHandler s_secondOwner;
// Global because detached threads write these flags, possibly after a failed assertion has ended
// the test.
std::atomic<bool> s_firstTickerEnded{false};
std::atomic<bool> s_secondCallReturned{false};
std::atomic<bool> s_secondCallWasTicker{false};

} // namespace

TEST(GateClientTest, OneTickerPerProcessUntilItsOwnerStopsIt)
{
    std::thread([] {
        s_firstOwner.TickThread();
        s_firstTickerEnded = true;
    }).detach();
    // Its first tick shows the first ticker holds the process's one place.
    ASSERT_TRUE(WaitUntil([] { return s_firstOwner.ticks >= 1; }, 3000)) << "the first ticker never ticked";
    // On a thread of its own: a second ticker that wrongly ran would never return.
    std::thread([] {
        s_secondCallWasTicker = s_secondOwner.TickThread();
        s_secondCallReturned = true;
    }).detach();
    ASSERT_TRUE(WaitFor(s_secondCallReturned, 500)) << "a second ticker returns at once";
    EXPECT_FALSE(s_secondCallWasTicker);
    // The count is read about 1.5 to 2 s after the first tick. At one tick a second the second has
    // come by then and a third may have, hence 2 or 3.
    Sleep(1500);
    EXPECT_GE(s_firstOwner.ticks.load(), 2);
    EXPECT_LE(s_firstOwner.ticks.load(), 3);
    EXPECT_EQ(0, s_secondOwner.ticks.load());

    s_firstOwner.StopTicker();
    // Read after StopTicker, which waits for a tick under way, so the count is final.
    int ticks = s_firstOwner.ticks;
    EXPECT_TRUE(WaitFor(s_firstTickerEnded, 1500)) << "the ticker ends with its owner";
    // Longer than the second between two ticks, so a ticker still alive would show.
    Sleep(1200);
    EXPECT_EQ(ticks, s_firstOwner.ticks.load()) << "no tick after StopTicker";

    std::thread([] { s_secondOwner.TickThread(); }).detach();
    EXPECT_TRUE(WaitUntil([] { return s_secondOwner.ticks >= 1; }, 3000)) << "the next owner may tick";
    // Frees the process's one place; otherwise the slow owner's ticker below would be turned away.
    s_secondOwner.StopTicker();
}

namespace {

// Its tick lasts 800 ms against 20 ms between polls, so the test sees inTick while much of the
// tick is still ahead.
class SlowTickOwner : public CHandleGateServerBase {
public:
    bool OnTick() override
    {
        inTick = true;
        Sleep(800);
        inTick = false;
        return false;
    }
    bool OnPerformanceData(const char*) override { return false; }
    bool OnHolePunch(const unsigned char*) override { return false; }
    bool OnPerformancePacket(const UdpPacket*) override { return false; }
    bool OnIgnoredPacket(const UdpPacket*) override { return false; }
    bool OnForwardedMessage(const UdpPacket*) override { return false; }
    void OnGateAddress(const std::string&) override {}

    std::atomic<bool> inTick{false};
};

SlowTickOwner s_slowOwner;

} // namespace

TEST(GateClientTest, StoppingTheTickerWaitsForATickUnderWay)
{
    std::thread([] { s_slowOwner.TickThread(); }).detach();
    ASSERT_TRUE(WaitFor(s_slowOwner.inTick, 3000));
    // A stop that merely set a flag would return at once and leave inTick true.
    s_slowOwner.StopTicker();
    EXPECT_FALSE(s_slowOwner.inTick) << "the owner could go while its tick still runs";
}

namespace {

// The port that a fresh wildcard socket gets when it asks for 12301.
int FirstFreeGatePort()
{
    // Closed on return, which gives the port back. With 12301 taken it gets the next free one,
    // such as 12302; with all five taken the result is 0.
    CUdpSocket socket;
    return socket.Open(CUdpSocket::kFirstGateLocalPort, 100) ? socket.GetLocalPort() : 0;
}

// Whether a UDP socket of this process is bound on the port, as the system's table lists it: a
// socket bound to find out could take the port from a receiver about to bind it.
bool BoundHere(int port)
{
    ULONG size = 0;
    // With no buffer the call only writes the number of bytes needed to size.
    GetExtendedUdpTable(nullptr, &size, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0);
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_UDPTABLE_OWNER_PID*>(buffer.data());
    if (size < sizeof(MIB_UDPTABLE_OWNER_PID) ||
        GetExtendedUdpTable(table, &size, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0) != NO_ERROR)
        return false;  // the table grew meanwhile: the next look gets it
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_UDPROW_OWNER_PID& row = table->table[i];
        // The table keeps the port in network byte order. The process id is compared because
        // another program's socket on this port would otherwise pass for the receiver's.
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) == port && row.dwOwningPid == GetCurrentProcessId())
            return true;
    }
    return false;
}

} // namespace

TEST(GateClientTest, GateClientGoneDuringRegistrationEndsItsReceiver)
{
    static CountingHandler owner; // a receiver that outlived its client could still call it
    auto client = std::make_unique<CTXLRequestGataServer>();
    client->SetHandler(&owner);
    ASSERT_TRUE(client->StartReceiveThread());
    EXPECT_FALSE(client->StartReceiveThread()) << "one receiver per gate client";
    // Nobody echoes the probes here: registration runs for seconds, on port 12301.
    ASSERT_TRUE(WaitUntil([] { return BoundHere(CUdpSocket::kFirstGateLocalPort); }, 10000))
        << "the receiver did not bind port 12301 within 10 s";
    // Shows that a fresh socket cannot share 12301 with the receiver; only then does getting 12301
    // at the end prove that the receiver closed it.
    ASSERT_NE(CUdpSocket::kFirstGateLocalPort, FirstFreeGatePort());

    DWORD start = GetTickCount();
    // The destructor stops the receiver and waits for it. A receive may just have begun, so up to
    // 1000 ms can pass; the limit adds 500 ms.
    client.reset();
    EXPECT_LT(GetTickCount() - start, 1500u) << "the receiver ends within one receive time-out";
    EXPECT_EQ(CUdpSocket::kFirstGateLocalPort, FirstFreeGatePort()) << "the receiver went on after its client";
}

namespace {

// Its first call (the gate address, at registration) outlasts the owner's wait.
class StallingOwner : public CountingHandler {
public:
    void OnGateAddress(const std::string&) override
    {
        inCall = true;
        // 3000 + 1000 = 4000 ms, so the owner's wait runs out with about a second of the call
        // left.
        Sleep(CTXLRequestGataServer::kReceiverEndWaitMs + 1000);
        inCall = false;
    }

    std::atomic<bool> inCall{false};
};

} // namespace

TEST(GateClientTest, OwnerOutlivesAHandlerCallUnderWay)
{
    static StallingOwner owner;
    CTXLRequestGataServer client;
    client.SetHandler(&owner);
    ASSERT_TRUE(client.StartReceiveThread());
    ASSERT_TRUE(WaitFor(owner.inCall, 3000));
    // The wait fails after 3 s, yet EndReceiver returns only when DetachHandler has seen the call
    // end about a second later.
    EXPECT_FALSE(client.EndReceiver()) << "the receiver is still in the call";
    EXPECT_FALSE(owner.inCall) << "the owner may go now: nothing of it runs any more";
}

