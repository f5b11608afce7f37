#pragma once
// The gate client's receiving side: registration, the receive loop and the hand-over to the
// owner, with the socket, the gate address and the viewed server that the senders share.
// The receiver thread holds it by counted reference: a receiver still finishing a step when
// its owner goes keeps what it uses, and calls the handler no more once the owner let go.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HandleGateServerBase.h"
#include "UdpSocket.h"

class CGateChannel : public std::enable_shared_from_this<CGateChannel> {
public:
    static constexpr int kSilenceBeforeRegisterSeconds = 1800;

    CGateChannel();
    ~CGateChannel();
    CGateChannel(const CGateChannel&) = delete;
    CGateChannel& operator=(const CGateChannel&) = delete;

    void SetHandler(CHandleGateServerBase* handler);
    // Waits for a handler call under way; the handler is not called again.
    void DetachHandler();

    // Starts the receiver thread; false when one was started already or none could start.
    bool StartReceiver();
    // Ends the receiver within about one receive time-out, registration included.
    void Stop();
    // True when no receiver runs any more (or none was started) within ms.
    bool WaitForReceiverEnd(DWORD ms);

    void RegisterWithGate();
    void RegisterOnAddresses(const std::vector<std::string>& localAddresses);
    UdpPacket ReceivePacket();
    int SendToGate(const std::string& address, const char* data, int length);

    std::string GetGateAddress();
    void SetCurrentServer(const std::string& serverCode);
    std::string GetCurrentServer();
    // The gate address and the viewed server, read together under lock B.
    void ReadServerAndGate(std::string& currentServer, std::string& gateAddress);
    CRITICAL_SECTION& ServerLock() { return m_serverLock; }

private:
    void ReceiveThread();
    bool TryRegisterOn(const std::string& localAddress, const std::string& gateAddress);
    void Dispatch(const UdpPacket& packet);
    void HandOverGateAddress(const std::string& gateAddress);
    bool IsStopped() const;
    // Waits ms unless told to stop; false when stopped.
    bool Pause(DWORD ms);

    CRITICAL_SECTION m_serverLock; // lock B
    std::string m_currentServer;
    std::string m_gateAddress;
    CUdpSocket m_socket;
    HANDLE m_stop;            // manual reset
    HANDLE m_receiverEnded;   // manual reset; set while no receiver runs
    std::atomic<bool> m_receiverStarted{false};
    std::mutex m_handlerLock; // held around every call to the handler
    CHandleGateServerBase* m_handler = nullptr;
};
