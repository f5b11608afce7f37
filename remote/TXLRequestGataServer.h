#pragma once
// The console's client of the gate server: registration, the receiver loop that hands the
// gate's packets to the owner, and the performance-view and token requests.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HandleGateServerBase.h"
#include "UdpSocket.h"

class CGateChannel;

class CTXLRequestGataServer {
public:
    // How long the owner waits for the receiver to end when it goes.
    static constexpr DWORD kReceiverEndWaitMs = 3000;

    CTXLRequestGataServer();
    // EndReceiver, then the socket is closed with the last holder of the channel.
    ~CTXLRequestGataServer();
    CTXLRequestGataServer(const CTXLRequestGataServer&) = delete;
    CTXLRequestGataServer& operator=(const CTXLRequestGataServer&) = delete;

    // Set before the receiver thread starts.
    void SetHandler(CHandleGateServerBase* handler);
    // Starts the receiver thread (registration, then the receive loop); false when one was
    // started already.
    bool StartReceiveThread();
    // Ends the receiver thread within about a second, registration included.
    void Stop();
    // Stop, then wait up to kReceiverEndWaitMs for the receiver to end and for a handler call
    // under way; afterwards the handler is called no more. The owner calls it before its own
    // members go, never from a handler call; true when the receiver ended in time.
    bool EndReceiver();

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

    // When the viewed server's data last arrived, on the owner's clock (the tick count in
    // milliseconds); 0 = never.
    int64_t GetLastDataTime();
    void SetLastDataTime(int64_t time);
    // The owner keeps its copy of the gate address under the same lock.
    void EnterAddressLock();
    void LeaveAddressLock();

private:
    int SendViewRequest(const std::string& serverCode);

    CRITICAL_SECTION m_dataTimeLock;
    int64_t m_lastDataTime = 0;
    // Set when the gate's first data for the pending view request arrived.
    std::atomic<bool> m_viewAnswered{false};
    // Shared with the receiver thread.
    std::shared_ptr<CGateChannel> m_channel;
};
