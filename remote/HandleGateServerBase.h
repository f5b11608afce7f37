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

    // Calls OnTick every 1000 ms until StopTicker. One ticker runs in the process: a call
    // while another owner ticks returns false at once.
    bool TickThread();
    // Ends this owner's ticker, waiting for a tick under way (so OnTick must not wait for the
    // thread that stops it): afterwards OnTick is not called again. The owner calls it first
    // thing in its destructor, before its members go.
    void StopTicker();

protected:
    // A last guard for an owner that did not stop its ticker; by now a tick may already have
    // reached its destroyed part.
    ~CHandleGateServerBase() { StopTicker(); }
};
