#include "GateChannel.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "CriticalSectionLock.h"
#include "GateAddress.h"
#include "GateCipher.h"
#include "GateProtocol.h"
#include "LogWriter.h"
#include "NetAdapters.h"
#include "ProcessWide.h"
#include "SystemInfo.h"

namespace {

const int kSmallestDatagram = 34;
const int kLargestDatagram = 1023;
const int kProbeTries = 5;
const DWORD kProbeWaitMs = 1000;
const DWORD kClosedSocketWaitMs = 1000;

uint32_t ReadUint32(const char* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

std::string MakeProbe(const std::string& localAddress)
{
    char probe[64];
    std::snprintf(probe, sizeof(probe), "{\"type\":\"export_ip\",\"ip\":\"%s\"}", localAddress.c_str());
    return probe;
}

bool IsEcho(const UdpPacket& packet, const std::string& probe, const std::string& gateAddress)
{
    return packet.length == static_cast<int>(probe.size()) && packet.senderAddress == gateAddress &&
           packet.senderPort == CUdpSocket::kGatePort && std::memcmp(packet.bytes, probe.data(), probe.size()) == 0;
}

// Dotted IPv4 texts only; adapters may also report IPv6 or nothing.
std::vector<std::string> LocalIpv4Addresses()
{
    std::vector<AdapterInfo> adapters;
    GetNetAdapters(*g_systemInfo, adapters);
    std::vector<std::string> addresses;
    for (const AdapterInfo& adapter : adapters) {
        if (inet_addr(adapter.ip.c_str()) != INADDR_NONE && adapter.ip.find('.') != std::string::npos)
            addresses.push_back(adapter.ip);
    }
    return addresses;
}

} // namespace

CGateChannel::CGateChannel()
    : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_receiverEnded(CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
    InitializeCriticalSection(&m_serverLock);
}

CGateChannel::~CGateChannel()
{
    m_socket.Close();
    CloseHandle(m_receiverEnded);
    CloseHandle(m_stop);
    DeleteCriticalSection(&m_serverLock);
}

void CGateChannel::SetHandler(CHandleGateServerBase* handler)
{
    std::lock_guard<std::mutex> hold(m_handlerLock);
    m_handler = handler;
}

void CGateChannel::DetachHandler()
{
    SetHandler(nullptr);
}

bool CGateChannel::StartReceiver()
{
    if (m_receiverStarted.exchange(true))
        return false;
    ResetEvent(m_receiverEnded);
    std::shared_ptr<CGateChannel> self = shared_from_this();
    try {
        std::thread([self] {
            self->ReceiveThread();
            SetEvent(self->m_receiverEnded);
        }).detach();
    } catch (const std::system_error&) {
        SetEvent(m_receiverEnded);
        return false;
    }
    return true;
}

void CGateChannel::Stop()
{
    SetEvent(m_stop);
}

bool CGateChannel::WaitForReceiverEnd(DWORD ms)
{
    return WaitForSingleObject(m_receiverEnded, ms) == WAIT_OBJECT_0;
}

bool CGateChannel::IsStopped() const
{
    return WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0;
}

bool CGateChannel::Pause(DWORD ms)
{
    return WaitForSingleObject(m_stop, ms) == WAIT_TIMEOUT;
}

void CGateChannel::ReceiveThread()
{
    RegisterWithGate();
    ULONGLONG lastHeard = GetTickCount64();
    while (!IsStopped()) {
        UdpPacket packet = ReceivePacket();
        if (packet.length > 0) {
            lastHeard = GetTickCount64();
            Dispatch(packet);
        } else if (GetTickCount64() - lastHeard > kSilenceBeforeRegisterSeconds * 1000ULL) {
            RegisterWithGate();
            lastHeard = GetTickCount64();
        } else if (!m_socket.IsOpen()) {
            // A receive on a closed socket returns at once.
            Pause(kClosedSocketWaitMs);
        }
    }
    // The ports are free for the next console once the owner stops waiting.
    m_socket.Close();
}

UdpPacket CGateChannel::ReceivePacket()
{
    UdpPacket packet = m_socket.Receive();
    bool accepted = packet.length >= kSmallestDatagram && packet.length <= kLargestDatagram &&
                    packet.bytes[0] == 1 && packet.senderPort == CUdpSocket::kGatePort &&
                    packet.senderAddress == GetGateAddress();
    if (!accepted) {
        packet.Reset();
        return packet;
    }
    int payloadLength = packet.length - kGateFrameOverhead;
    char key[kGateKeyLength];
    std::memcpy(key, packet.bytes + 1, kGateKeyLength);
    std::memmove(packet.bytes, packet.bytes + kGateFrameOverhead, payloadLength);
    std::memset(packet.bytes + payloadLength, 0, kGateFrameOverhead);
    ApplyGateCipher(reinterpret_cast<unsigned char*>(packet.bytes), payloadLength, key);
    packet.length = payloadLength;
    return packet;
}

int CGateChannel::SendToGate(const std::string& address, const char* data, int length)
{
    return m_socket.SendToGate(address, data, length);
}

void CGateChannel::Dispatch(const UdpPacket& packet)
{
    if (packet.length < kGateHeaderSize)
        return;
    uint32_t lengthField = ReadUint32(packet.bytes);
    uint32_t type = ReadUint32(packet.bytes + 4);
    bool lengthChecked = type != GatePacketPerformance && type != GatePacketForward;
    if (lengthChecked && lengthField != static_cast<uint32_t>(packet.length))
        return;
    std::lock_guard<std::mutex> hold(m_handlerLock);
    if (!m_handler)
        return;
    switch (type) {
    case GatePacketIgnored:
        m_handler->OnIgnoredPacket(&packet);
        break;
    case GatePacketHolePunch:
        m_handler->OnHolePunch(reinterpret_cast<const unsigned char*>(packet.bytes));
        break;
    case GatePacketPerformance:
        m_handler->OnPerformancePacket(&packet);
        break;
    case GatePacketForward:
        m_handler->OnForwardedMessage(&packet);
        break;
    default:
        break;
    }
}

void CGateChannel::RegisterWithGate()
{
    RegisterOnAddresses(LocalIpv4Addresses());
}

void CGateChannel::RegisterOnAddresses(const std::vector<std::string>& localAddresses)
{
    std::string gateAddress = ResolveGateAddress(m_stop);
    {
        CLock hold(m_serverLock);
        m_gateAddress = gateAddress;
    }
    HandOverGateAddress(gateAddress);

    for (const std::string& localAddress : localAddresses) {
        if (IsStopped())
            return;
        if (TryRegisterOn(localAddress, gateAddress)) {
            WriteLog("外网socket绑定IP地址[%s]", m_socket.GetLocalAddress().c_str());
            return;
        }
    }
    if (IsStopped())
        return;
    m_socket.Close();
    if (m_socket.Open(CUdpSocket::kFirstGateLocalPort, CUdpSocket::kDefaultReceiveTimeoutMs))
        WriteLog("外网socket绑定IP地址[0.0.0.0]");
}

void CGateChannel::HandOverGateAddress(const std::string& gateAddress)
{
    std::lock_guard<std::mutex> hold(m_handlerLock);
    if (m_handler)
        m_handler->OnGateAddress(gateAddress);
}

bool CGateChannel::TryRegisterOn(const std::string& localAddress, const std::string& gateAddress)
{
    std::string probe = MakeProbe(localAddress);
    m_socket.Close();
    if (!m_socket.OpenOnAddress(localAddress))
        return false;
    for (int i = 0; i < kProbeTries; ++i) {
        m_socket.SendToGate(gateAddress, probe.data(), static_cast<int>(probe.size()));
        if (!Pause(kProbeWaitMs))
            return false;
        if (IsEcho(m_socket.Receive(), probe, gateAddress))
            return true;
    }
    return false;
}

std::string CGateChannel::GetGateAddress()
{
    CLock hold(m_serverLock);
    return m_gateAddress;
}

void CGateChannel::SetCurrentServer(const std::string& serverCode)
{
    CLock hold(m_serverLock);
    m_currentServer = serverCode;
}

std::string CGateChannel::GetCurrentServer()
{
    CLock hold(m_serverLock);
    return m_currentServer;
}

void CGateChannel::ReadServerAndGate(std::string& currentServer, std::string& gateAddress)
{
    CLock hold(m_serverLock);
    currentServer = m_currentServer;
    gateAddress = m_gateAddress;
}
