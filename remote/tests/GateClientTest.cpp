#include <gtest/gtest.h>

#include <atomic>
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

    std::atomic<int> ticks{0};
    std::string gateAddress;
};

} // namespace

TEST(GateClientTest, PayloadOf1000BytesIsRefusedAndLogged)
{
    CTXLRequestGataServer gate;
    std::vector<unsigned char> payload(1000, 7);
    int before = CountLogLines("[GataServer]发送给门服务器数据过长[1000]");
    EXPECT_EQ(-1, gate.SendPacket(1000, "127.0.0.1", payload.data(), 1));
    EXPECT_EQ(before + 1, CountLogLines("[GataServer]发送给门服务器数据过长[1000]"));
    EXPECT_EQ(-1, gate.SendPacket(-1, "127.0.0.1", payload.data(), 1));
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
    };
    for (const Case& c : cases) {
        gate.SetCurrentServer(c.viewed);
        EXPECT_EQ(c.accepted, gate.CheckPerformanceAck(c.code, c.sender, c.port))
            << c.viewed << " " << c.code << " " << c.sender << ":" << c.port;
    }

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

TEST(GateClientTest, OneTickerPerProcess)
{
    static CountingHandler first;
    static CountingHandler second;
    std::thread([] { first.TickThread(); }).detach();
    Sleep(100);
    EXPECT_FALSE(second.TickThread()) << "a second ticker returns at once";
    Sleep(2600);
    EXPECT_GE(first.ticks.load(), 2);
    EXPECT_LE(first.ticks.load(), 3);
    EXPECT_EQ(0, second.ticks.load());
}
