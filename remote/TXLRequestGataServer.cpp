/*
 * Sends requests to the gate server and decides which incoming performance data belongs to the
 * server being viewed. The socket work, the gate address and the current server are reached
 * through a CGateChannel that the receiver thread shares, so the channel stays alive for a
 * receiver that ends late. A view begins with StartViewPerformance, which repeats its request
 * until CheckPerformanceAck accepts a packet, and ends with StopViewPerformance.
 */
#include "TXLRequestGataServer.h"

#include <cstdio>
#include <cstring>

#include "CriticalSectionLock.h"
#include "GateChannel.h"
#include "GateCipher.h"
#include "GateProtocol.h"
#include "LogWriter.h"
#include "SystemInfo.h"

namespace {

// Ten requests 100 ms apart: StartViewPerformance blocks its caller for about a second when no
// answer comes.
const int kViewRequestTries = 10;
const DWORD kViewRequestPauseMs = 100;
const int kTokenCopies = 10;

} // namespace

CTXLRequestGataServer::CTXLRequestGataServer() : m_channel(std::make_shared<CGateChannel>())
{
    InitializeCriticalSection(&m_dataTimeLock);
}

CTXLRequestGataServer::~CTXLRequestGataServer()
{
    // Comes before the lock is deleted, as a handler call under way may still use the last data
    // time.
    EndReceiver();
    DeleteCriticalSection(&m_dataTimeLock);
}

void CTXLRequestGataServer::SetHandler(CHandleGateServerBase* handler)
{
    m_channel->SetHandler(handler);
}

bool CTXLRequestGataServer::StartReceiveThread()
{
    return m_channel->StartReceiver();
}

void CTXLRequestGataServer::Stop()
{
    m_channel->Stop();
}

bool CTXLRequestGataServer::EndReceiver()
{
    m_channel->Stop();
    bool ended = m_channel->WaitForReceiverEnd(kReceiverEndWaitMs);
    // Needed after a timed-out wait too: it holds this thread until a handler call under way has
    // returned. Without it that call could reach an owner already destroyed.
    m_channel->DetachHandler();
    return ended;
}

void CTXLRequestGataServer::RegisterWithGate()
{
    m_channel->RegisterWithGate();
}

void CTXLRequestGataServer::RegisterOnAddresses(const std::vector<std::string>& localAddresses)
{
    m_channel->RegisterOnAddresses(localAddresses);
}

UdpPacket CTXLRequestGataServer::ReceivePacket()
{
    return m_channel->ReceivePacket();
}

int CTXLRequestGataServer::SendPacket(int length, const std::string& address, const unsigned char* payload, int count)
{
    if (length > kGateLargestPayload) {
        WriteLog("[GataServer]发送给门服务器数据过长[%d]", length);
        return -1;
    }
    if (length < 0 || (length > 0 && !payload))
        return -1;
    // Layout: byte 0 is 1, the key follows, and the payload, enciphered with that key, starts at
    // kGateFrameOverhead.
    unsigned char datagram[1024] = {};
    datagram[0] = 1;
    std::string key = MakeGateKey();
    std::memcpy(datagram + 1, key.data(), kGateKeyLength);
    if (length > 0)
        std::memcpy(datagram + kGateFrameOverhead, payload, length);
    ApplyGateCipher(datagram + kGateFrameOverhead, length, key.data());

    int result = -1;
    // A count below 1 still sends once. The copies are identical, and the result is that of the
    // last one.
    for (int i = 0; i < (count < 1 ? 1 : count); ++i)
        result = m_channel->SendToGate(address, reinterpret_cast<const char*>(datagram), length + kGateFrameOverhead);
    return result;
}

void CTXLRequestGataServer::SendToken(const std::string& serverCode)
{
    char json[215];
    std::snprintf(json, sizeof(json), "{\"CommandCode\":%d,\"token\":\"%s\"}", CmdSessionToken,
                  MakeRandomToken().c_str());
    std::vector<unsigned char> packet = MakeForwardCommand(serverCode, json);
    // The packet is built once, so all ten copies carry the same token. They are sent blindly, as
    // UDP confirms no delivery.
    SendPacket(static_cast<int>(packet.size()), GetGateAddress(), packet.data(), kTokenCopies);
}

int CTXLRequestGataServer::SendViewRequest(const std::string& serverCode)
{
    std::vector<unsigned char> request = MakeViewRequest(serverCode);
    return SendPacket(static_cast<int>(request.size()), GetGateAddress(), request.data(), 1);
}

void CTXLRequestGataServer::StartViewPerformance(const std::string& serverCode)
{
    // Reset before the server is set: once the new server is current an answer may be accepted at
    // any moment, and a later reset would wipe it out.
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
    // Nothing is sent to the gate; the empty current server is what makes CheckPerformanceAck
    // refuse data that still arrives.
    SetCurrentServer("");
}

bool CTXLRequestGataServer::CheckPerformanceAck(const std::string& serverCode, const std::string& senderAddress,
                                                int senderPort)
{
    if (senderPort != CUdpSocket::kGatePort)
        return false;
    std::string currentServer;
    std::string gateAddress;
    m_channel->ReadServerAndGate(currentServer, gateAddress);
    // Nothing is being viewed while the current server is empty. The packet's code holds only
    // the first bytes of a long code.
    if (senderAddress != gateAddress || currentServer.empty() ||
        currentServer.compare(0, kGateServerCodeSize, serverCode, 0, kGateServerCodeSize) != 0)
        return false;
    m_viewAnswered = true;
    return true;
}

void CTXLRequestGataServer::SetCurrentServer(const std::string& serverCode)
{
    m_channel->SetCurrentServer(serverCode);
}

std::string CTXLRequestGataServer::GetCurrentServer()
{
    return m_channel->GetCurrentServer();
}

std::string CTXLRequestGataServer::GetGateAddress()
{
    return m_channel->GetGateAddress();
}

// Pair each call with LeaveAddressLock on the same thread, since a critical section belongs to the
// thread that entered it.
void CTXLRequestGataServer::EnterAddressLock()
{
    EnterCriticalSection(&m_channel->ServerLock());
}

void CTXLRequestGataServer::LeaveAddressLock()
{
    LeaveCriticalSection(&m_channel->ServerLock());
}

int64_t CTXLRequestGataServer::GetLastDataTime()
{
    // Keeps a 32-bit build from reading a half-written 64-bit value.
    CLock hold(m_dataTimeLock);
    return m_lastDataTime;
}

void CTXLRequestGataServer::SetLastDataTime(int64_t time)
{
    CLock hold(m_dataTimeLock);
    m_lastDataTime = time;
}
