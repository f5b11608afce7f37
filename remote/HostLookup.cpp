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

bool Pause(int ms, HANDLE stop)
{
    if (!stop) {
        Sleep(ms);
        return true;
    }
    return WaitForSingleObject(stop, ms) == WAIT_TIMEOUT;
}

} // namespace

std::string ResolveHostOr(const std::string& host, const std::string& fallback, int pauseMs, HANDLE stop)
{
    // An empty name would resolve to this machine itself.
    if (host.empty())
        return fallback;
    std::string address;
    for (int attempt = 0; attempt < kHostLookupTries; ++attempt) {
        if (attempt > 0 && !Pause(pauseMs, stop))
            break;
        if (LookUpOnce(host, address))
            return address;
    }
    return fallback;
}
