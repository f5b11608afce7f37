// The main window as the gate client's handler: performance viewing with its watchdog, the
// gate's notices, the remote codes that client agents forward, and the loading window's retry.
#include "DlgMain.h"

#include <cstring>
#include <vector>

#include "Crypto.h"
#include "CriticalSectionLock.h"
#include "GateAddress.h"
#include "GateHandlerText.h"
#include "GateProtocol.h"
#include "LogWriter.h"
#include "OwnedMessage.h"
#include "Settings.h"
#include "WindowMessages.h"

namespace {

constexpr int kWatchdogEveryTicks = 6;
constexpr int64_t kSilentViewMs = 17000;
constexpr size_t kServerCodeOffset = 8;

// The zero-terminated text at offset of a received packet, never read past its end.
std::string PacketText(const UdpPacket& packet, int offset)
{
    if (packet.length <= offset) {
        return std::string();
    }
    const char* start = packet.bytes + offset;
    return std::string(start, strnlen(start, static_cast<size_t>(packet.length - offset)));
}

std::string PayloadServerCode(const char* payload)
{
    return std::string(payload + kServerCodeOffset, strnlen(payload + kServerCodeOffset, kGateServerCodeSize));
}

}  // namespace

void DlgMain::StartGateReceiver() { m_environment.StartGateReceiver(m_gateClient); }

bool DlgMain::OnTick()
{
    uint64_t judgedView = 0;
    {
        CLock hold(m_viewLock);
        if (!m_viewingPerformance) {
            return false;
        }
        judgedView = m_viewGeneration;
    }
    if (++m_watchdogTicks < kWatchdogEveryTicks) {
        return false;
    }
    m_watchdogTicks = 0;
    m_gateClient.KeepViewPerformance();
    const int64_t lastData = m_gateClient.GetLastDataTime();
    if (lastData == 0) {
        return false;
    }
    // On the tick count: a wall clock set back or forward neither keeps a silent view nor ends a live one.
    if (static_cast<int64_t>(m_environment.TickMs()) - lastData > kSilentViewMs &&
        EndPerformanceView(std::string(), judgedView)) {
        WriteLog("[GateServer]代理端15秒内没收到服务端性能数据,自动关闭查看性能数据");
    }
    return false;
}

bool DlgMain::OnPerformanceData(const char* fragment)
{
    if (!fragment) {
        return false;
    }
    std::wstring script;
    if (!BuildPerformanceScript(fragment, script)) {
        WriteLog("[GataServer]性能数据格式错误,已丢弃");
        return false;
    }
    RunPageScript(script);
    return true;
}

void DlgMain::SetPerformanceViewing(const std::string& serverCode, bool on)
{
    if (!on) {
        EndPerformanceView(serverCode, std::nullopt);
        return;
    }
    uint64_t view = 0;
    {
        CLock hold(m_viewLock);
        view = ++m_viewGeneration;
        m_viewingPerformance = true;
        m_gateClient.SetLastDataTime(static_cast<int64_t>(m_environment.TickMs()));
    }
    // Its requests take up to a second, during which the view may end.
    m_gateClient.StartViewPerformance(serverCode);
    CLock hold(m_viewLock);
    if (m_viewGeneration != view) {
        // Ended while its requests went out, perhaps before they named the server: it goes too.
        m_gateClient.SetCurrentServer(std::string());
    }
}

bool DlgMain::EndPerformanceView(const std::string& serverCode, std::optional<uint64_t> judgedView)
{
    bool wasViewing = false;
    {
        // The flag and the viewed server change together.
        CLock hold(m_viewLock);
        if (judgedView && *judgedView != m_viewGeneration) {
            return false;
        }
        ++m_viewGeneration;
        wasViewing = m_viewingPerformance;
        m_viewingPerformance = false;
        m_gateClient.StopViewPerformance(serverCode);
    }
    if (wasViewing) {
        OnPerformanceData(NoPerformanceDataFragment().c_str());
    }
    return wasViewing;
}

bool DlgMain::OnHolePunch(const unsigned char* payload)
{
    if (!payload) {
        return false;
    }
    if (payload[kGateStatusOffset] != 1) {
        WriteLog("[GataServer]发送请求后门服务器返回失败,网吧服务端可能离线！");
        return false;
    }
    const unsigned char* address = payload + kGateHolePunchAddressOffset;
    char dotted[16];
    snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    WriteLog("[GataServer]收到来自门服务器的打洞信息[%s,%s],开始打洞.", MaskGateAddress(dotted).c_str(),
             PayloadServerCode(reinterpret_cast<const char*>(payload)).c_str());
    return false;
}

bool DlgMain::OnPerformancePacket(const UdpPacket* packet)
{
    if (!packet || packet->length <= kGateFragmentOffset) {
        return false;
    }
    if (packet->bytes[kGateStatusOffset] != 1) {
        WriteLog("[GataServer]收到性能数据失败标识！");
        return false;
    }
    if (!m_gateClient.CheckPerformanceAck(PayloadServerCode(packet->bytes), packet->senderAddress,
                                          packet->senderPort)) {
        return false;
    }
    m_gateClient.SetLastDataTime(static_cast<int64_t>(m_environment.TickMs()));
    OnPerformanceData(PacketText(*packet, kGateFragmentOffset).c_str());
    return false;
}

bool DlgMain::OnIgnoredPacket(const UdpPacket*) { return false; }

bool DlgMain::OnForwardedMessage(const UdpPacket* packet)
{
    if (!packet || packet->length <= kGateForwardJsonOffset) {
        return false;
    }
    if (packet->bytes[kGateForwardFlagOffset] == 0) {
        WriteLog("[GataServer]控制台收到转发消息!收到返回标记错误");
        return false;
    }
    ForwardedRemoteCode answer;
    switch (ParseForwardedMessage(PacketText(*packet, kGateForwardJsonOffset).c_str(), answer)) {
    case ForwardedParse::BadJson:
        WriteLog("[GataServer]控制台收到转发消息!收到返回数据格式错误");
        return false;
    case ForwardedParse::BadCommand:
        WriteLog("[GataServer]控制台收到转发消息!收到返回数据命令行码错误");
        return false;
    case ForwardedParse::OtherCommand:
        return false;
    case ForwardedParse::Ok:
        break;
    }
    WriteLog("[GataServer]控制台收到客户端转发远程码消息!");
    StartForwardedLaunch(answer.type, AesDecrypt(answer.authCode, GetSharedKey()));
    return false;
}

void DlgMain::OnGateAddress(const std::string& address)
{
    m_gateClient.EnterAddressLock();
    m_gateAddress = address;
    m_gateClient.LeaveAddressLock();
}

void DlgMain::OnRetryRemote(WPARAM length, LPARAM data)
{
    // Only the loading window of a gate request offers a retry, and it always lends its bytes.
    const auto* bytes = VouchedPointer<unsigned char>(WM_MAIN_REMOTE_RETRY, data);
    if (!bytes || length == 0 || length > static_cast<WPARAM>(kGateLargestPayload) + 1) {
        return;
    }
    // Timer 2 may have given the first request up: the retry's answer finds a session pending.
    RenewRemoteSession();
    // The bytes are the loading window's only during this call; the send runs on its own thread.
    std::vector<unsigned char> packet(bytes, bytes + length);
    m_environment.StartDetached("RetryGateRequest", [this, packet] {
        m_gateClient.EnterAddressLock();
        const std::string gate = m_gateAddress;
        m_gateClient.LeaveAddressLock();
        m_gateClient.SendPacket(static_cast<int>(packet.size()), gate, packet.data(), 1);
    });
}
