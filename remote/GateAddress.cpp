#include "GateAddress.h"

#include "HostLookup.h"
#include "Settings.h"

std::string ResolveGateAddress(HANDLE stop)
{
    return ResolveHostOr(GetSettings().gateHost, GetSettings().gateIp, kHostLookupPauseMs, stop);
}

std::string MaskGateAddress(const std::string& address)
{
    if (address == GetSettings().gateIp)
        return "*.*.*.*";
    size_t dot = address.find('.');
    if (dot == std::string::npos)
        return address;
    return "*." + address.substr(dot + 1);
}
