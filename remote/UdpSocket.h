#pragma once
// One IPv4 UDP socket of the gate client and the netbar-agent command. Logs nothing and
// never throws; every failure comes back as a result.
#include <winsock2.h>
#include <windows.h>

#include <string>

// One received datagram, kept by value.
struct UdpPacket {
    static const int kCapacity = 8192;
    // A receive takes one byte less, so the data is always followed by a zero byte.
    static const int kMaxDatagram = kCapacity - 1;

    int length;                // bytes received, or the decoded text's length; 0 or less: nothing came
    int senderPort;            // host byte order; 0 when nothing came
    std::string senderAddress; // dotted IPv4; empty when nothing came
    std::string text;          // decoded text of an encrypted receive
    char bytes[kCapacity];

    UdpPacket() { Reset(); }
    void Reset();
};

void CopyUdpPacket(const UdpPacket& from, UdpPacket& to);

class CUdpSocket {
public:
    static constexpr int kGatePort = 12334;
    static constexpr int kFirstGateLocalPort = 12301;
    static constexpr int kPortTries = 5;
    static constexpr int kDefaultReceiveTimeoutMs = 1000;

    CUdpSocket();
    ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    bool SetReceiveTimeout(int ms);
    // Bound to ip at the first free port of 12301..12305; an empty ip leaves the socket
    // unbound until its first send. Receive time-out 1000 ms.
    bool OpenOnAddress(const std::string& ip);
    // Bound to the wildcard address at the first free port of port..port+4; a time-out of 0
    // or less takes the 1000 ms of OpenOnAddress.
    bool Open(int port, int timeoutMs);
    int SendEncrypted(const std::string& ip, int port, const std::string& text);
    int SendToGate(const std::string& ip, const char* data, int len);
    // Both receives wait at most the receive time-out; a closed socket returns at once.
    UdpPacket ReceiveEncrypted();
    UdpPacket Receive();
    std::string GetLocalAddress() const;
    int GetLocalPort() const;
    bool IsOpen() const;
    void Close();

private:
    // The handle is shared for sends and receives and taken exclusively to close or
    // replace it, so a close on the receiver thread cannot pull it from under a send.
    class SharedHold;
    class ExclusiveHold;

    bool Publish(SOCKET s, int port, const std::string& address, int timeoutMs);
    bool SetReceiveTimeoutOn(SOCKET s, int ms);
    int SendTo(const std::string& ip, int port, const char* data, int len);
    int ReceiveInto(UdpPacket& packet);
    void CloseHeld();

    bool m_open = false;
    int m_localPort = 0;
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_localAddress;
    mutable SRWLOCK m_handleLock = SRWLOCK_INIT;
};
