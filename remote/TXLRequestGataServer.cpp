#include "TXLRequestGataServer.h"

#include <cstdio>
#include <cstring>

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
const int kViewRequestTries = 10;
const DWORD kViewRequestPauseMs = 100;
const int kTokenCopies = 10;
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

CTXLRequestGataServer::CTXLRequestGataServer()
{
    InitializeCriticalSection(&m_dataTimeLock);
    InitializeCriticalSection(&m_serverLock);
}

CTXLRequestGataServer::~CTXLRequestGataServer()
{
    m_socket.Close();
    DeleteCriticalSection(&m_serverLock);
    DeleteCriticalSection(&m_dataTimeLock);
}

int CTXLRequestGataServer::SendPacket(int length, const std::string& address, const unsigned char* payload, int count)
{
    if (length > kGateLargestPayload) {
        WriteLog("[GataServer]发送给门服务器数据过长[%d]", length);
        return -1;
    }
    if (length < 0 || (length > 0 && !payload))
        return -1;
    unsigned char datagram[1024] = {};
    datagram[0] = 1;
    std::string key = MakeGateKey();
    std::memcpy(datagram + 1, key.data(), kGateKeyLength);
    if (length > 0)
        std::memcpy(datagram + kGateFrameOverhead, payload, length);
    ApplyGateCipher(datagram + kGateFrameOverhead, length, key.data());

    int result = -1;
    for (int i = 0; i < (count < 1 ? 1 : count); ++i)
        result = m_socket.SendToGate(address, reinterpret_cast<const char*>(datagram), length + kGateFrameOverhead);
    return result;
}

UdpPacket CTXLRequestGataServer::ReceivePacket()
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

void CTXLRequestGataServer::ReceiveThread()
{
    RegisterWithGate();
    ULONGLONG lastHeard = GetTickCount64();
    while (!m_stop) {
        UdpPacket packet = ReceivePacket();
        if (packet.length > 0) {
            lastHeard = GetTickCount64();
            Dispatch(packet);
        } else if (GetTickCount64() - lastHeard > kSilenceBeforeRegisterSeconds * 1000ULL) {
            RegisterWithGate();
            lastHeard = GetTickCount64();
        } else if (!m_socket.IsOpen()) {
            // A receive on a closed socket returns at once.
            Sleep(kClosedSocketWaitMs);
        }
    }
}

void CTXLRequestGataServer::Dispatch(const UdpPacket& packet)
{
    if (packet.length < kGateHeaderSize || !m_handler)
        return;
    uint32_t lengthField = ReadUint32(packet.bytes);
    uint32_t type = ReadUint32(packet.bytes + 4);
    bool lengthChecked = type != GatePacketPerformance && type != GatePacketForward;
    if (lengthChecked && lengthField != static_cast<uint32_t>(packet.length))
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

void CTXLRequestGataServer::RegisterWithGate()
{
    RegisterOnAddresses(LocalIpv4Addresses());
}

void CTXLRequestGataServer::RegisterOnAddresses(const std::vector<std::string>& localAddresses)
{
    std::string gateAddress = ResolveGateAddress();
    {
        CLock hold(m_serverLock);
        m_gateAddress = gateAddress;
    }
    if (m_handler)
        m_handler->OnGateAddress(gateAddress);

    for (const std::string& localAddress : localAddresses) {
        if (TryRegisterOn(localAddress, gateAddress)) {
            WriteLog("外网socket绑定IP地址[%s]", m_socket.GetLocalAddress().c_str());
            return;
        }
    }
    m_socket.Close();
    if (m_socket.Open(CUdpSocket::kFirstGateLocalPort, kProbeWaitMs))
        WriteLog("外网socket绑定IP地址[0.0.0.0]");
}

bool CTXLRequestGataServer::TryRegisterOn(const std::string& localAddress, const std::string& gateAddress)
{
    std::string probe = MakeProbe(localAddress);
    m_socket.Close();
    if (!m_socket.OpenOnAddress(localAddress))
        return false;
    for (int i = 0; i < kProbeTries; ++i) {
        m_socket.SendToGate(gateAddress, probe.data(), static_cast<int>(probe.size()));
        Sleep(kProbeWaitMs);
        if (IsEcho(m_socket.Receive(), probe, gateAddress))
            return true;
    }
    return false;
}

void CTXLRequestGataServer::SendToken(const std::string& serverCode)
{
    char json[215];
    std::snprintf(json, sizeof(json), "{\"CommandCode\":%d,\"token\":\"%s\"}", CmdSessionToken,
                  MakeRandomToken().c_str());
    std::vector<unsigned char> packet = MakeForwardCommand(serverCode, json);
    SendPacket(static_cast<int>(packet.size()), GetGateAddress(), packet.data(), kTokenCopies);
}

int CTXLRequestGataServer::SendViewRequest(const std::string& serverCode)
{
    std::vector<unsigned char> request = MakeViewRequest(serverCode);
    return SendPacket(static_cast<int>(request.size()), GetGateAddress(), request.data(), 1);
}

void CTXLRequestGataServer::StartViewPerformance(const std::string& serverCode)
{
    m_viewAnswered = false;
    SetCurrentServer(serverCode);
    for (int i = 0; i < kViewRequestTries && !m_viewAnswered; ++i) {
        SendViewRequest(serverCode);
        Sleep(kViewRequestPauseMs);
    }
    if (!serverCode.empty())
        WriteLog("[GataServer]开始查看服务器[%s]性能数据.", serverCode.c_str());
}

void CTXLRequestGataServer::KeepViewPerformance()
{
    SendViewRequest(GetCurrentServer());
}

void CTXLRequestGataServer::StopViewPerformance(const std::string& serverCode)
{
    if (!serverCode.empty())
        WriteLog("[GataServer]停止查看服务器[%s]性能数据.", serverCode.c_str());
    m_viewAnswered = false;
    SetCurrentServer("");
}

bool CTXLRequestGataServer::CheckPerformanceAck(const std::string& serverCode, const std::string& senderAddress,
                                                int senderPort)
{
    if (senderPort != CUdpSocket::kGatePort)
        return false;
    {
        CLock hold(m_serverLock);
        // Nothing is being viewed while the current server is empty.
        if (senderAddress != m_gateAddress || m_currentServer.empty() || m_currentServer != serverCode)
            return false;
    }
    m_viewAnswered = true;
    return true;
}

void CTXLRequestGataServer::SetCurrentServer(const std::string& serverCode)
{
    CLock hold(m_serverLock);
    m_currentServer = serverCode;
}

std::string CTXLRequestGataServer::GetCurrentServer()
{
    CLock hold(m_serverLock);
    return m_currentServer;
}

std::string CTXLRequestGataServer::GetGateAddress()
{
    CLock hold(m_serverLock);
    return m_gateAddress;
}

int64_t CTXLRequestGataServer::GetLastDataTime()
{
    CLock hold(m_dataTimeLock);
    return m_lastDataTime;
}

void CTXLRequestGataServer::SetLastDataTime(int64_t seconds)
{
    CLock hold(m_dataTimeLock);
    m_lastDataTime = seconds;
}
