#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Crypto.h"
#include "Settings.h"
#include "UdpSocket.h"

namespace {

const char* const kLoopback = "127.0.0.1";

// A plain socket of the test, bound to 127.0.0.1 or the wildcard address.
class TestSocket {
public:
    explicit TestSocket(int port = 0, bool wildcard = false)
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<u_short>(port));
        local.sin_addr.s_addr = wildcard ? htonl(INADDR_ANY) : inet_addr(kLoopback);
        m_bound = bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
        DWORD timeout = 2000;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    }
    ~TestSocket() { closesocket(m_socket); }

    bool Bound() const { return m_bound; }
    int Port() const
    {
        sockaddr_in local = {};
        int size = sizeof(local);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &size);
        return ntohs(local.sin_port);
    }
    void SendTo(int port, const std::string& data) const
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(port));
        to.sin_addr.s_addr = inet_addr(kLoopback);
        sendto(m_socket, data.data(), static_cast<int>(data.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    std::string Receive() const
    {
        std::vector<char> buffer(65536);
        int received = recv(m_socket, buffer.data(), static_cast<int>(buffer.size()), 0);
        return received > 0 ? std::string(buffer.data(), received) : std::string();
    }

private:
    SOCKET m_socket;
    bool m_bound = false;
};

std::vector<std::unique_ptr<TestSocket>> HoldPorts(int first, int count)
{
    std::vector<std::unique_ptr<TestSocket>> held;
    for (int port = first; port < first + count; ++port) {
        held.push_back(std::make_unique<TestSocket>(port, true));
        EXPECT_TRUE(held.back()->Bound()) << port;
    }
    return held;
}

void ExpectClosed(const CUdpSocket& s)
{
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(0, s.GetLocalPort());
    EXPECT_EQ("0.0.0.0", s.GetLocalAddress());
}

} // namespace

TEST(UdpSocketTest, OpenSkipsPortsThatAreTaken)
{
    struct Case {
        int held;
        bool opens;
        int port;
    } cases[] = {{0, true, 13007}, {2, true, 13009}, {4, true, 13011}, {5, false, 0}};
    for (const Case& c : cases) {
        auto held = HoldPorts(13007, c.held);
        CUdpSocket s;
        EXPECT_EQ(c.opens, s.Open(13007, 10)) << c.held;
        EXPECT_EQ(c.opens, s.IsOpen()) << c.held;
        EXPECT_EQ(c.port, s.GetLocalPort()) << c.held;
        EXPECT_EQ("0.0.0.0", s.GetLocalAddress());
    }
}

TEST(UdpSocketTest, OpenOnAddressBindsTheGivenAddressFromPort12301)
{
    auto held = HoldPorts(12301, 1);
    CUdpSocket s;
    ASSERT_TRUE(s.OpenOnAddress(kLoopback));
    EXPECT_EQ(12302, s.GetLocalPort());
    EXPECT_EQ(kLoopback, s.GetLocalAddress());

    // Opening again replaces the old socket instead of leaking it.
    ASSERT_TRUE(s.OpenOnAddress(kLoopback));
    EXPECT_EQ(12302, s.GetLocalPort());

    auto rest = HoldPorts(12303, 3);
    CUdpSocket full;
    EXPECT_FALSE(full.OpenOnAddress(kLoopback)) << "12302 belongs to the first socket";
    ExpectClosed(full);
}

TEST(UdpSocketTest, OpenOnEmptyAddressStaysUnboundUntilTheFirstSend)
{
    CUdpSocket s;
    ASSERT_TRUE(s.OpenOnAddress(""));
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ("0.0.0.0", s.GetLocalAddress());
    EXPECT_EQ(0, s.GetLocalPort());

    EXPECT_EQ(5, s.SendToGate(kLoopback, "hello", 5)) << "sent, though to the gate port";
    s.Close();
    ExpectClosed(s);
}

TEST(UdpSocketTest, ClosedSocketFailsAtOnce)
{
    CUdpSocket s;
    ExpectClosed(s);
    TestSocket peer;
    EXPECT_EQ(-1, s.SendEncrypted(kLoopback, peer.Port(), "text"));
    EXPECT_EQ(-1, s.SendToGate(kLoopback, "x", 1));
    DWORD start = GetTickCount();
    EXPECT_EQ(-1, s.Receive().length);
    EXPECT_EQ(-1, s.ReceiveEncrypted().length);
    EXPECT_LT(GetTickCount() - start, 500u);
}

TEST(UdpSocketTest, ReceiveTimesOutAndZeroTimeoutKeepsThePreviousOne)
{
    CUdpSocket s;
    ASSERT_TRUE(s.Open(13007, 300));
    EXPECT_FALSE(s.SetReceiveTimeout(0));
    EXPECT_FALSE(s.SetReceiveTimeout(-5));
    DWORD start = GetTickCount();
    UdpPacket packet = s.Receive();
    DWORD waited = GetTickCount() - start;
    EXPECT_EQ(-1, packet.length);
    EXPECT_EQ(0, packet.senderPort);
    EXPECT_EQ("", packet.senderAddress);
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 900u) << "the 1000 ms of OpenOnAddress or none at all would show here";
}

TEST(UdpSocketTest, OpenWithoutTimeoutStillEndsEveryReceive)
{
    for (int timeout : {0, -1}) {
        CUdpSocket s;
        ASSERT_TRUE(s.Open(13007, timeout));
        std::atomic<bool> ended{false};
        DWORD start = GetTickCount();
        std::thread receiver([&] {
            s.Receive();
            ended = true;
        });
        while (!ended && GetTickCount() - start < 3000)
            Sleep(20);
        bool endedAlone = ended;
        if (!endedAlone)
            TestSocket().SendTo(s.GetLocalPort(), "release"); // so the test itself can end
        receiver.join();
        EXPECT_TRUE(endedAlone) << "time-out " << timeout << ": the receive waited for ever";
        EXPECT_GE(GetTickCount() - start, 900u) << "the 1000 ms of OpenOnAddress";
    }
}

TEST(UdpSocketTest, SendEncryptedSendsTheCipherTextOnly)
{
    TestSocket peer;
    CUdpSocket s;
    ASSERT_TRUE(s.Open(13007, 100));
    const std::string text(200, 'x');
    std::string expected = AesEncrypt(text, GetSharedKey());
    ASSERT_NE("", expected);
    EXPECT_EQ(static_cast<int>(expected.size()), s.SendEncrypted(kLoopback, peer.Port(), text));
    std::string received = peer.Receive();
    EXPECT_EQ(expected, received) << "no terminating zero, line feeds kept";
    EXPECT_EQ(text, AesDecrypt(received, GetSharedKey()));
}

TEST(UdpSocketTest, ReceiveEncryptedReadsPlainAndCipherTexts)
{
    const std::string key = GetSharedKey();
    struct Case {
        const char* name;
        std::string datagram;
        int length;
        std::string text;
    } cases[] = {
        {"plain after ###", std::string("###{\"a\":1}"), 7, "{\"a\":1}"},
        {"plain stops at a zero byte", std::string("###ab\0cd", 8), 5, "ab"},
        {"exactly ### is not plain", "###", 0, ""},
        {"two # is not plain", "##abc", 0, ""},
        {"cipher text", AesEncrypt("{\"CommandCode\":3}", key), 17, "{\"CommandCode\":3}"},
        {"cipher under another key", AesEncrypt("secret", "OtherKey_16bytes"), 0, ""},
        {"no cipher text", "not base64 at all!", 0, ""},
    };
    CUdpSocket s;
    ASSERT_TRUE(s.Open(13007, 1000));
    TestSocket peer;
    for (const Case& c : cases) {
        peer.SendTo(13007, c.datagram);
        UdpPacket packet = s.ReceiveEncrypted();
        EXPECT_EQ(c.length, packet.length) << c.name;
        EXPECT_EQ(c.text, packet.text) << c.name;
        EXPECT_EQ(peer.Port(), packet.senderPort) << c.name;
        EXPECT_EQ(kLoopback, packet.senderAddress) << c.name;
    }
}

TEST(UdpSocketTest, ReceiveKeepsTheDataZeroTerminated)
{
    CUdpSocket s;
    ASSERT_TRUE(s.Open(13007, 1000));
    TestSocket peer;
    struct Case {
        int size;
        int length;
    } cases[] = {{1, 1}, {8191, 8191}, {8192, -1}, {9000, -1}};
    for (const Case& c : cases) {
        peer.SendTo(13007, std::string(c.size, 'z'));
        UdpPacket packet = s.Receive();
        EXPECT_EQ(c.length, packet.length) << c.size;
        EXPECT_EQ("", packet.text);
        if (c.length > 0) {
            EXPECT_EQ(std::string(c.size, 'z'), std::string(packet.bytes, c.size));
            EXPECT_EQ(0, packet.bytes[c.size]);
            EXPECT_EQ(peer.Port(), packet.senderPort);
        }
    }
}

TEST(UdpSocketTest, PacketsCopyAndResetWhole)
{
    UdpPacket from;
    from.length = 8192;
    from.senderPort = 4;
    from.senderAddress = "1.2.3.4";
    from.text = "text";
    for (int i = 0; i < UdpPacket::kCapacity; ++i)
        from.bytes[i] = static_cast<char>(i % 251 + 1);
    UdpPacket to;
    CopyUdpPacket(from, to);
    EXPECT_EQ(8192, to.length);
    EXPECT_EQ(4, to.senderPort);
    EXPECT_EQ("1.2.3.4", to.senderAddress);
    EXPECT_EQ("text", to.text);
    EXPECT_EQ(0, memcmp(from.bytes, to.bytes, UdpPacket::kCapacity));

    to.Reset();
    EXPECT_EQ(-1, to.length);
    EXPECT_EQ(0, to.senderPort);
    EXPECT_EQ("", to.senderAddress);
    EXPECT_EQ("", to.text);
    EXPECT_EQ(std::string(UdpPacket::kCapacity, '\0'), std::string(to.bytes, UdpPacket::kCapacity));
}
