#include "HostLookup.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

namespace {

bool LookUpOnce(const std::string& host, std::string& address)
{
    hostent* entry = gethostbyname(host.c_str());
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0])
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
    char text[16];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    address = text;
    return true;
}

} // namespace

std::string ResolveHostOr(const std::string& host, const std::string& fallback, int pauseMs)
{
    // An empty name would resolve to this machine itself.
    if (host.empty())
        return fallback;
    std::string address;
    for (int attempt = 0; attempt < kHostLookupTries; ++attempt) {
        if (attempt > 0)
            Sleep(pauseMs);
        if (LookUpOnce(host, address))
            return address;
    }
    return fallback;
}
