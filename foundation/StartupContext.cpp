#include "StartupContext.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "CriticalSectionLock.h"
#include "Files.h"
#include "LogWriter.h"
#include "ProcessWide.h"

CStartupContext::CStartupContext(CSystemInfo& systemInfo, LocalAddressFinder findLocalAddress)
    : m_systemInfo(systemInfo), m_findLocalAddress(std::move(findLocalAddress))
{
    InitializeCriticalSection(&m_remoteLock);
    InitializeCriticalSection(&m_ipMacLock);
    srand(static_cast<unsigned>(time(nullptr)));
    GetExeDir();
    std::string ip, mac;
    GetLocalIpMac(ip, mac);
    m_remoteServerIp.clear();
}

CStartupContext::~CStartupContext()
{
    DeleteCriticalSection(&m_ipMacLock);
    DeleteCriticalSection(&m_remoteLock);
}

bool CStartupContext::GetLocalIpMac(std::string& ip, std::string& mac)
{
    CLock lock(m_ipMacLock);
    if (m_localIp.empty() || m_localMac.empty()) {
        std::string foundIp, foundMac;
        if (!m_findLocalAddress(m_systemInfo, foundIp, foundMac))
            return false;
        m_localIp = foundIp;
        m_localMac = foundMac;
        WriteLog("ip=%s,mac=%s", m_localIp.c_str(), m_localMac.c_str());
    }
    ip = m_localIp;
    mac = m_localMac;
    return true;
}

std::string CStartupContext::GetRemoteServerIp()
{
    CLock lock(m_remoteLock);
    return m_remoteServerIp;
}

void CStartupContext::SetRemoteServerIp(const std::string& ip)
{
    CLock lock(m_remoteLock);
    m_remoteServerIp = ip;
}

bool GetLocalIpMac(std::string& ip, std::string& mac)
{
    return g_startupContext.GetLocalIpMac(ip, mac);
}

std::string GetRemoteServerIp()
{
    return g_startupContext.GetRemoteServerIp();
}
