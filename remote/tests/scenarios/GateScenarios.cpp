// Run by tests/gate_client_test.py against the stand-in gate, which records what it received.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <rapidjson/document.h>

#include "Crypto.h"
#include "GateProtocol.h"
#include "Settings.h"
#include "TXLRequestGataServer.h"
#include "TestLogSupport.h"

namespace {

const char* const kRegistered = "外网socket绑定IP地址[";

struct Dispatched {
    uint32_t type;
    int length;
    std::string bytes;
};

// Records what the receiver thread hands over, and answers view data as the console does.
class RecordingHandler : public CHandleGateServerBase {
public:
    explicit RecordingHandler(CTXLRequestGataServer& gate) : m_gate(gate) {}

    bool OnTick() override { return false; }
    bool OnPerformanceData(const char*) override { return false; }
    bool OnHolePunch(const unsigned char* payload) override
    {
        uint32_t length;
        std::memcpy(&length, payload, 4);
        Add(GatePacketHolePunch, static_cast<int>(length), reinterpret_cast<const char*>(payload));
        return false;
    }
    bool OnPerformancePacket(const UdpPacket* packet) override
    {
        std::string code = std::string(packet->bytes + 8, strnlen(packet->bytes + 8, 17));
        if (packet->bytes[26] == 1 && m_gate.CheckPerformanceAck(code, packet->senderAddress, packet->senderPort)) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_fragments.push_back(packet->bytes + 27);
        }
        Add(GatePacketPerformance, packet->length, packet->bytes);
        return false;
    }
    bool OnIgnoredPacket(const UdpPacket* packet) override
    {
        Add(GatePacketIgnored, packet->length, packet->bytes);
        return false;
    }
    bool OnForwardedMessage(const UdpPacket* packet) override
    {
        Add(GatePacketForward, packet->length, packet->bytes);
        return false;
    }
    void OnGateAddress(const std::string& address) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_gateAddress = address;
    }

    // Waits until a packet 260 whose JSON contains text has come.
    bool WaitForForward(const std::string& text, DWORD ms)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return FindForward(text) >= 0; });
    }
    std::vector<Dispatched> TakeAll()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Dispatched> all;
        all.swap(m_packets);
        return all;
    }
    std::vector<std::string> Fragments()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_fragments;
    }

private:
    void Add(uint32_t type, int length, const char* bytes)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_packets.push_back({type, length, std::string(bytes, length > 0 ? length : 0)});
        m_changed.notify_all();
    }
    int FindForward(const std::string& text) const
    {
        for (size_t i = 0; i < m_packets.size(); ++i) {
            const Dispatched& p = m_packets[i];
            if (p.type == GatePacketForward && p.bytes.size() > 35 && p.bytes.find(text, 35) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    }

    CTXLRequestGataServer& m_gate;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Dispatched> m_packets;
    std::vector<std::string> m_fragments;
    std::string m_gateAddress;
};

bool WaitForLogLines(const std::string& text, int count, DWORD ms)
{
    DWORD start = GetTickCount();
    while (CountLogLines(text) < count) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(50);
    }
    return true;
}

// The gate client with its receiver thread running, as the main window starts it.
class GateReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int registered = CountLogLines(kRegistered);
        gate.SetHandler(&handler);
        ASSERT_TRUE(gate.StartReceiveThread());
        EXPECT_FALSE(gate.StartReceiveThread()) << "one receiver per gate client";
        ASSERT_TRUE(WaitForLogLines(kRegistered, registered + 1, 30000));
    }
    void TearDown() override
    {
        DWORD start = GetTickCount();
        EXPECT_TRUE(gate.EndReceiver());
        EXPECT_LT(GetTickCount() - start, 2000u) << "the receiver ends within about a second";
    }

    CTXLRequestGataServer gate;
    RecordingHandler handler{gate};
};

} // namespace

TEST(GateRegistration, TheEchoedSecondAddressIsKept)
{
    CTXLRequestGataServer gate;
    int before = CountLogLines("外网socket绑定IP地址[127.0.0.1]");
    gate.RegisterOnAddresses({"127.0.0.2", "127.0.0.1"}); // the gate ignores 127.0.0.2
    EXPECT_EQ(before + 1, CountLogLines("外网socket绑定IP地址[127.0.0.1]"));
    EXPECT_EQ(0, CountLogLines("外网socket绑定IP地址[127.0.0.2]"));
    gate.SendToken("AFTER-ECHO");
}

TEST(GateRegistration, NoEchoFallsBackToTheWildcardAddress)
{
    CTXLRequestGataServer gate;
    int before = CountLogLines("外网socket绑定IP地址[0.0.0.0]");
    gate.RegisterOnAddresses({"127.0.0.3"}); // ignored too
    EXPECT_EQ(before + 1, CountLogLines("外网socket绑定IP地址[0.0.0.0]"));
    gate.SendToken("AFTER-FALLBACK");
}

TEST(GateView, SilentGateGetsExactlyTenRequests100msApart)
{
    CTXLRequestGataServer gate;
    gate.RegisterOnAddresses({"127.0.0.1"});
    DWORD start = GetTickCount();
    gate.StartViewPerformance("SILENT-0123456789ABC");
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 950u);
    EXPECT_LT(took, 3000u);
    EXPECT_EQ("SILENT-0123456789ABC", gate.GetCurrentServer());
    EXPECT_EQ(1, CountLogLines("[GataServer]开始查看服务器[SILENT-0123456789ABC]性能数据."));
}

TEST_F(GateReceiverTest, AnsweredViewStopsAskingAndDeliversTheFragment)
{
    DWORD start = GetTickCount();
    gate.StartViewPerformance("VIEW-ANSWERED");
    EXPECT_LT(GetTickCount() - start, 700u) << "the first answer ends the requests";
    std::vector<std::string> fragments = handler.Fragments();
    ASSERT_FALSE(fragments.empty());
    EXPECT_EQ("\"C\":\"1|2|3\",\"M\":\"4|5|6\"", fragments[0]);

    gate.StopViewPerformance("VIEW-ANSWERED");
    gate.KeepViewPerformance(); // a request for no server, as the watchdog would send it
}

TEST_F(GateReceiverTest, LongServerCodeGetsItsData)
{
    // The gate answers with the 17 bytes of the code that the request carried.
    DWORD start = GetTickCount();
    gate.StartViewPerformance("LONG-ANSWERED-0123456789");
    EXPECT_LT(GetTickCount() - start, 700u) << "the first answer ends the requests";
    std::vector<std::string> fragments = handler.Fragments();
    ASSERT_FALSE(fragments.empty());
    EXPECT_EQ("\"C\":\"1|2|3\",\"M\":\"4|5|6\"", fragments[0]);
    gate.StopViewPerformance("LONG-ANSWERED-0123456789");
}

TEST_F(GateReceiverTest, ForwardedRemoteCodeArrives)
{
    std::string json = "{\"CommandCode\":14,\"ip\":\"127.0.0.1\",\"type\":2}";
    std::vector<unsigned char> request = MakeForwardCommand("CLIENT-REMOTE", json);
    EXPECT_EQ(static_cast<int>(request.size()) + 9,
              gate.SendPacket(static_cast<int>(request.size()), gate.GetGateAddress(), request.data(), 1));
    ASSERT_TRUE(handler.WaitForForward("\"CommandCode\":17", 3000));

    std::vector<Dispatched> all = handler.TakeAll();
    const Dispatched& reply = all.back();
    EXPECT_NE(0, reply.bytes[30]);
    rapidjson::Document document;
    document.Parse(reply.bytes.c_str() + 35);
    ASSERT_TRUE(document.IsObject());
    EXPECT_EQ(2, document["type"].GetInt());
    EXPECT_EQ("987654321#Pw0rd", AesDecrypt(document["AuthCode"].GetString(), GetSharedKey()));
}

TEST_F(GateReceiverTest, ReceiveFilterPassesOnlyWellFormedGatePackets)
{
    handler.TakeAll();
    std::vector<unsigned char> trigger = MakeViewRequest("FILTERTABLE");
    gate.SendPacket(static_cast<int>(trigger.size()), gate.GetGateAddress(), trigger.data(), 1);
    ASSERT_TRUE(handler.WaitForForward("\"CommandCode\":99", 5000));

    struct Expected {
        uint32_t type;
        int length;
        char code;
    } expected[] = {
        {GatePacketIgnored, 256, 'G'},        // length field 256: first byte zero
        {GatePacketIgnored, 1014, 'H'},       // a 1023-byte datagram
        {GatePacketHolePunch, 31, 'F'},       // 'F' of FILTERTABLE
        {GatePacketPerformance, 51, 'F'},     // wrong length field, passed on
        {GatePacketForward, 54, '\0'},        // wrong length field, passed on
    };
    std::vector<Dispatched> all = handler.TakeAll();
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(expected[i].type, all[i].type) << i;
        EXPECT_EQ(expected[i].length, all[i].length) << i;
        EXPECT_EQ(expected[i].code, all[i].bytes[8]) << i;
    }
    const std::string& holePunch = all[2].bytes;
    EXPECT_EQ(1, holePunch[26]);
    EXPECT_EQ(std::string("\x0a\x14\x1e\x28", 4), holePunch.substr(27, 4));
}

TEST_F(GateReceiverTest, TokenAndLargestPayloadGoOut)
{
    gate.SendToken("TOKEN-SERVER");
    std::vector<unsigned char> largest(999, 0);
    largest[4] = 0x00;
    largest[5] = 0x01; // type 256
    EXPECT_EQ(1008, gate.SendPacket(999, gate.GetGateAddress(), largest.data(), 1));
}
