#pragma once
// What the owner of the gate client does with the gate's packets, and its one-second ticker.
#include <string>

#include "UdpSocket.h"

class CHandleGateServerBase {
public:
    virtual bool OnTick() = 0;
    virtual bool OnPerformanceData(const char* fragment) = 0;
    // The deciphered payload of a hole-punch notice, header first.
    virtual bool OnHolePunch(const unsigned char* payload) = 0;
    virtual bool OnPerformancePacket(const UdpPacket* packet) = 0;
    virtual bool OnIgnoredPacket(const UdpPacket* packet) = 0;
    virtual bool OnForwardedMessage(const UdpPacket* packet) = 0;
    virtual void OnGateAddress(const std::string& address) = 0;

    // Calls OnTick every 1000 ms for ever. Only the first call in the process ticks; every
    // later one returns false at once.
    bool TickThread();
};
