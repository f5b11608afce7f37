/*
 * Runs one UDP socket that a sending and a receiving thread can use at the same time. Open and
 * OpenOnAddress prepare a new socket in a local variable, and Publish makes it visible together
 * with its port and address under the exclusive lock. SendTo and ReceiveInto carry the public
 * sends and receives and hold the lock shared, so Close waits until those under way are done. The
 * encrypted pair adds AES with the shared key on top of them.
 */
#include "UdpSocket.h"

#include <cstring>

#include "Crypto.h"
#include "Settings.h"

namespace {

const char* const kWildcardAddress = "0.0.0.0";

// address must already be in network byte order, as inet_addr returns it; port is in host order
// and converted here.
sockaddr_in MakeAddress(unsigned long address, int port)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = address;
    return to;
}

// The bound port, or 0 when all tries failed.
int BindFirstFree(SOCKET s, unsigned long address, int firstPort)
{
    // From 12301 the five tries cover 12301 to 12305; a failed bind leaves the socket unbound and
    // fit for the next try.
    for (int port = firstPort; port < firstPort + CUdpSocket::kPortTries; ++port) {
        sockaddr_in local = MakeAddress(address, port);
        if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0)
            return port;
    }
    return 0;
}

bool IsPlainText(const UdpPacket& packet, int received)
{
    // At least one byte has to follow the mark: "###" alone has length 3 and goes to decryption.
    return received > 3 && std::strncmp(packet.bytes, "###", 3) == 0;
}

} // namespace

class CUdpSocket::SharedHold {
public:
    explicit SharedHold(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockShared(&m_lock); }
    ~SharedHold() { ReleaseSRWLockShared(&m_lock); }

private:
    SRWLOCK& m_lock;
};

// SRW locks are not recursive: a method holding this must not call one that takes the lock again,
// or the thread blocks itself. That is why CloseHeld exists beside Close; its caller must already
// hold the lock exclusively.
class CUdpSocket::ExclusiveHold {
public:
    explicit ExclusiveHold(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~ExclusiveHold() { ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK& m_lock;
};

void UdpPacket::Reset()
{
    length = -1;
    senderPort = 0;
    senderAddress.clear();
    text.clear();
    std::memset(bytes, 0, sizeof(bytes));
}

void CopyUdpPacket(const UdpPacket& from, UdpPacket& to)
{
    to = from;
}

CUdpSocket::CUdpSocket() : m_localAddress(kWildcardAddress) {}

CUdpSocket::~CUdpSocket()
{
    Close();
}

bool CUdpSocket::SetReceiveTimeout(int ms)
{
    SharedHold hold(m_handleLock);
    return SetReceiveTimeoutOn(m_socket, ms);
}

bool CUdpSocket::SetReceiveTimeoutOn(SOCKET s, int ms)
{
    // For SO_RCVTIMEO 0 means waiting without limit, so it is refused rather than passed on.
    if (ms <= 0)
        return false;
    DWORD value = static_cast<DWORD>(ms);
    return setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof(value)) == 0;
}

bool CUdpSocket::OpenOnAddress(const std::string& ip)
{
    // Closed first, so the old socket frees its port for the new one.
    Close();
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return false;
    // Stays 0 for an empty ip, and GetLocalPort goes on returning 0 even after the first send has
    // bound the socket.
    int port = 0;
    if (!ip.empty()) {
        port = BindFirstFree(s, inet_addr(ip.c_str()), kFirstGateLocalPort);
        if (port == 0) {
            closesocket(s);
            return false;
        }
    }
    return Publish(s, port, ip.empty() ? kWildcardAddress : ip, kDefaultReceiveTimeoutMs);
}

bool CUdpSocket::Open(int port, int timeoutMs)
{
    Close();
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET)
        return false;
    int bound = BindFirstFree(s, htonl(INADDR_ANY), port);
    if (bound == 0) {
        closesocket(s);
        return false;
    }
    return Publish(s, bound, kWildcardAddress, timeoutMs);
}

// Takes over s: on failure it is closed here, so callers simply return the result.
bool CUdpSocket::Publish(SOCKET s, int port, const std::string& address, int timeoutMs)
{
    // A receive holds the handle shared: without a time-out it could keep a close waiting for ever.
    if (!SetReceiveTimeoutOn(s, timeoutMs > 0 ? timeoutMs : kDefaultReceiveTimeoutMs)) {
        closesocket(s);
        return false;
    }
    ExclusiveHold hold(m_handleLock);
    // Another thread may have opened a socket since the caller's Close; overwriting its handle
    // would leak it.
    CloseHeld();
    m_socket = s;
    m_localPort = port;
    m_localAddress = address;
    m_open = true;
    return true;
}

int CUdpSocket::SendEncrypted(const std::string& ip, int port, const std::string& text)
{
    std::string sealed = AesEncrypt(text, GetSharedKey());
    return SendTo(ip, port, sealed.data(), static_cast<int>(sealed.size()));
}

int CUdpSocket::SendToGate(const std::string& ip, const char* data, int len)
{
    return SendTo(ip, kGatePort, data, len);
}

int CUdpSocket::SendTo(const std::string& ip, int port, const char* data, int len)
{
    SharedHold hold(m_handleLock);
    if (!m_open)
        return -1;
    sockaddr_in to = MakeAddress(inet_addr(ip.c_str()), port);
    return sendto(m_socket, data, len, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

int CUdpSocket::ReceiveInto(UdpPacket& packet)
{
    SharedHold hold(m_handleLock);
    if (!m_open)
        return -1;
    sockaddr_in from = {};
    int fromLength = sizeof(from);
    int received = recvfrom(m_socket, packet.bytes, UdpPacket::kMaxDatagram, 0,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
    // An empty datagram gives 0 and leaves the sender unset, so it counts as nothing received.
    if (received > 0) {
        packet.senderPort = ntohs(from.sin_port);
        packet.senderAddress = inet_ntoa(from.sin_addr);
    }
    return received;
}

UdpPacket CUdpSocket::Receive()
{
    UdpPacket packet;
    packet.length = ReceiveInto(packet);
    return packet;
}

UdpPacket CUdpSocket::ReceiveEncrypted()
{
    UdpPacket packet;
    int received = ReceiveInto(packet);
    if (received <= 0) {
        packet.length = received;
        return packet;
    }
    if (IsPlainText(packet, received)) {
        packet.text = packet.bytes + 3;
        // For "###abc" 6 bytes arrive; text becomes "abc" and length 3.
        packet.length = received - 3;
    } else {
        packet.text = AesDecrypt(packet.bytes, GetSharedKey());
        packet.length = static_cast<int>(packet.text.size());
    }
    return packet;
}

std::string CUdpSocket::GetLocalAddress() const
{
    SharedHold hold(m_handleLock);
    return m_localAddress;
}

int CUdpSocket::GetLocalPort() const
{
    SharedHold hold(m_handleLock);
    return m_localPort;
}

bool CUdpSocket::IsOpen() const
{
    SharedHold hold(m_handleLock);
    return m_open;
}

void CUdpSocket::Close()
{
    // Waits for a receive under way, so it can take up to the receive time-out.
    ExclusiveHold hold(m_handleLock);
    CloseHeld();
}

void CUdpSocket::CloseHeld()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    m_open = false;
    m_localPort = 0;
    m_localAddress = kWildcardAddress;
}
