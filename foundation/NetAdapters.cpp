#include "NetAdapters.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdio>

#include "LogWriter.h"
#include "TextConvert.h"

namespace {

typedef PCSTR(WSAAPI* InetNtopFunction)(INT, const VOID*, PSTR, size_t);

// inet_ntop is missing before Windows Vista.
InetNtopFunction LookUpInetNtop()
{
    HMODULE sockets = GetModuleHandleW(L"ws2_32.dll");
    if (!sockets)
        sockets = LoadLibraryW(L"ws2_32.dll");
    return sockets ? reinterpret_cast<InetNtopFunction>(GetProcAddress(sockets, "inet_ntop")) : nullptr;
}

std::string FormatAddress(const SOCKET_ADDRESS& address, InetNtopFunction inetNtop)
{
    const sockaddr* socketAddress = address.lpSockaddr;
    if (!socketAddress)
        return "";
    char text[64] = {};
    if (socketAddress->sa_family == AF_INET) {
        const in_addr& v4 = reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr;
        if (inetNtop)
            return inetNtop(AF_INET, &v4, text, sizeof(text)) ? text : "";
        return inet_ntoa(v4);
    }
    if (socketAddress->sa_family == AF_INET6 && inetNtop) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(socketAddress)->sin6_addr;
        return inetNtop(AF_INET6, &v6, text, sizeof(text)) ? text : "";
    }
    return "";
}

RawAdapter ToRawAdapter(const IP_ADAPTER_ADDRESSES& adapter, InetNtopFunction inetNtop)
{
    RawAdapter raw;
    raw.adapterName = adapter.AdapterName ? adapter.AdapterName : "";
    raw.description = adapter.Description ? adapter.Description : L"";
    raw.physicalAddress.assign(adapter.PhysicalAddress, adapter.PhysicalAddress + adapter.PhysicalAddressLength);
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter.FirstUnicastAddress; unicast; unicast = unicast->Next)
        raw.unicastAddresses.push_back(FormatAddress(unicast->Address, inetNtop));
    raw.transmitLinkSpeed = adapter.TransmitLinkSpeed;
    raw.receiveLinkSpeed = adapter.ReceiveLinkSpeed;
    return raw;
}

bool IsUnusableAddress(const std::string& ip)
{
    return ip == "0.0.0.0" || ip == "127.0.0.1" || ip.compare(0, 8, "169.254.") == 0;
}

bool IsVirtualAdapter(const std::wstring& description)
{
    return description.find(L"VMware") != std::wstring::npos || description.find(L"Virtual") != std::wstring::npos;
}

} // namespace

std::string FormatMac(const std::vector<unsigned char>& address)
{
    if (address.size() != 6)
        return "";
    char text[18] = {};
    snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2], address[3],
             address[4], address[5]);
    return text;
}

CSystemInfo::CSystemInfo() : adapterLogCounter(10000)
{
}

void AppendUsableAdapters(CSystemInfo& info, const std::vector<RawAdapter>& raw, std::vector<AdapterInfo>& out)
{
    for (const RawAdapter& adapter : raw) {
        if (adapter.physicalAddress.size() != 6 || IsVirtualAdapter(adapter.description))
            continue;
        // The last unicast address names the adapter.
        std::string ip = adapter.unicastAddresses.empty() ? "" : adapter.unicastAddresses.back();
        if (IsUnusableAddress(ip))
            continue;
        std::string mac = FormatMac(adapter.physicalAddress);
        if (mac == "00-00-00-00-00-00")
            continue;
        AdapterInfo usable;
        usable.ip = ip;
        usable.mac = mac;
        usable.adapterName = adapter.adapterName;
        WideToAnsi(adapter.description, usable.description);
        usable.transmitLinkSpeed = adapter.transmitLinkSpeed;
        usable.receiveLinkSpeed = adapter.receiveLinkSpeed;
        out.push_back(usable);
        if (info.adapterLogCounter > 20) {
            info.adapterLogCounter = 0;
            WriteLog("mac:%s,ip:%s,Description:%s,%llu,%llu", usable.mac.c_str(), usable.ip.c_str(),
                     usable.description.c_str(), static_cast<unsigned long long>(usable.receiveLinkSpeed),
                     static_cast<unsigned long long>(usable.transmitLinkSpeed));
        }
    }
}

bool GetNetAdapters(CSystemInfo& info, std::vector<AdapterInfo>& out)
{
    out.clear();
    const ULONG flags = GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_INCLUDE_GATEWAYS;
    std::vector<unsigned char> buffer(sizeof(IP_ADAPTER_ADDRESSES));
    ULONG size = static_cast<ULONG>(buffer.size());
    auto* addresses = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    ULONG result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, addresses, &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        try {
            buffer.assign(size, 0);
        } catch (const std::bad_alloc&) {
            WriteLog("GetAdaptersAddresses err[%d]", static_cast<int>(GetLastError()));
            return false;
        }
        addresses = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    }
    InetNtopFunction inetNtop = LookUpInetNtop();
    if (GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, addresses, &size) == NO_ERROR) {
        std::vector<RawAdapter> raw;
        for (const IP_ADAPTER_ADDRESSES* adapter = addresses; adapter; adapter = adapter->Next)
            raw.push_back(ToRawAdapter(*adapter, inetNtop));
        AppendUsableAdapters(info, raw, out);
    }
    ++info.adapterLogCounter;
    return true;
}
