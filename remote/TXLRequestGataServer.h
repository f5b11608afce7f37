#pragma once
// The console's client of the gate server: registration, the receiver loop that hands the
// gate's packets to the owner, and the performance-view and token requests.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "HandleGateServerBase.h"
#include "UdpSocket.h"

class CTXLRequestGataServer {
public:
    static const int kSilenceBeforeRegisterSeconds = 1800;

    CTXLRequestGataServer();
    ~CTXLRequestGataServer();
    CTXLRequestGataServer(const CTXLRequestGataServer&) = delete;
    CTXLRequestGataServer& operator=(const CTXLRequestGataServer&) = delete;

    // Set before the receiver thread starts.
    void SetHandler(CHandleGateServerBase* handler) { m_handler = handler; }
    // Ends the receiver thread within about a second.
    void Stop() { m_stop = true; }

    void ReceiveThread();
    void RegisterWithGate();
    // Probes the gate through each address in turn; the wildcard address when none is echoed.
    void RegisterOnAddresses(const std::vector<std::string>& localAddresses);
    int SendPacket(int length, const std::string& address, const unsigned char* payload, int count);
    UdpPacket ReceivePacket();

    void SendToken(const std::string& serverCode);
    void StartViewPerformance(const std::string& serverCode);
    void StopViewPerformance(const std::string& serverCode);
    void KeepViewPerformance();
    bool CheckPerformanceAck(const std::string& serverCode, const std::string& senderAddress, int senderPort);
    void SetCurrentServer(const std::string& serverCode);
    std::string GetCurrentServer();
    std::string GetGateAddress();

    // When the viewed server's data last arrived (seconds since 1970); 0 = never.
    int64_t GetLastDataTime();
    void SetLastDataTime(int64_t seconds);
    // The owner keeps its copy of the gate address under the same lock.
    void EnterAddressLock() { EnterCriticalSection(&m_serverLock); }
    void LeaveAddressLock() { LeaveCriticalSection(&m_serverLock); }

private:
    bool TryRegisterOn(const std::string& localAddress, const std::string& gateAddress);
    void Dispatch(const UdpPacket& packet);
    int SendViewRequest(const std::string& serverCode);

    CRITICAL_SECTION m_dataTimeLock;
    int64_t m_lastDataTime = 0;
    CRITICAL_SECTION m_serverLock;
    std::string m_currentServer;
    std::string m_gateAddress;
    // Set when the gate's first data for the pending view request arrived.
    std::atomic<bool> m_viewAnswered{false};
    std::atomic<bool> m_stop{false};
    CUdpSocket m_socket;
    CHandleGateServerBase* m_handler = nullptr;
};
