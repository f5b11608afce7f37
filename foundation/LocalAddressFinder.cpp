#include "LocalAddressFinder.h"

#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

std::vector<LegacyAdapter> QueryLegacyAdapters()
{
    std::vector<LegacyAdapter> adapters;
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<unsigned char> buffer(size);
    DWORD result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(size, 0);
        result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return adapters;
    for (const IP_ADAPTER_INFO* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); info; info = info->Next) {
        LegacyAdapter adapter;
        adapter.description = info->Description;
        adapter.firstIp = info->IpAddressList.IpAddress.String;
        adapter.address.assign(info->Address, info->Address + std::min<UINT>(info->AddressLength, 8));
        adapters.push_back(adapter);
    }
    return adapters;
}

} // namespace

bool ChooseLegacyAdapter(const std::vector<LegacyAdapter>& adapters, std::string& ip, std::string& mac)
{
    for (const LegacyAdapter& adapter : adapters) {
        if (adapter.description.find("VMware") != std::string::npos ||
            adapter.description.find("Virtual") != std::string::npos)
            continue;
        if (adapter.firstIp == "0.0.0.0" || adapter.firstIp == "127.0.0.1")
            continue;
        // The older query does not promise six bytes; missing ones read as zero.
        unsigned char bytes[6] = {};
        std::copy_n(adapter.address.begin(), std::min<size_t>(adapter.address.size(), 6), bytes);
        char text[18] = {};
        snprintf(text, sizeof(text), "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                 bytes[4], bytes[5]);
        std::string formatted = text;
        std::transform(formatted.begin(), formatted.end(), formatted.begin(),
                       [](unsigned char c) { return static_cast<char>(toupper(c)); });
        if (formatted == "00-00-00-00-00-00")
            continue;
        ip = adapter.firstIp;
        mac = formatted;
        return true;
    }
    return false;
}

bool FindSystemLocalAddress(CSystemInfo& info, std::string& ip, std::string& mac)
{
    std::vector<AdapterInfo> adapters;
    GetNetAdapters(info, adapters);
    if (adapters.empty())
        return ChooseLegacyAdapter(QueryLegacyAdapters(), ip, mac);
    ip = adapters.front().ip;
    mac = adapters.front().mac;
    return true;
}
