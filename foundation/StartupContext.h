#pragma once
// The process-wide context: the cached local address and MAC, and the relay host's address.
#include <windows.h>

#include <string>

#include "LocalAddressFinder.h"
#include "NetAdapters.h"

class CStartupContext {
public:
    // Seeds rand(), caches the executable directory and, when an adapter is found, the local address.
    explicit CStartupContext(CSystemInfo& systemInfo, LocalAddressFinder findLocalAddress = FindSystemLocalAddress);
    ~CStartupContext();
    CStartupContext(const CStartupContext&) = delete;
    CStartupContext& operator=(const CStartupContext&) = delete;

    // Fills the cache once; outputs are untouched when no adapter is usable.
    bool GetLocalIpMac(std::string& ip, std::string& mac);
    std::string GetRemoteServerIp();
    // Written by the relay-host resolver.
    void SetRemoteServerIp(const std::string& ip);

private:
    CSystemInfo& m_systemInfo;
    LocalAddressFinder m_findLocalAddress;
    std::string m_localIp;
    std::string m_localMac;
    CRITICAL_SECTION m_remoteLock;
    std::string m_remoteServerIp;
    CRITICAL_SECTION m_ipMacLock;
};

bool GetLocalIpMac(std::string& ip, std::string& mac);
std::string GetRemoteServerIp();
