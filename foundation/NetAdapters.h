#pragma once
// The usable network adapters of the machine.
#include <cstdint>
#include <string>
#include <vector>

struct AdapterInfo {
    std::string ip;
    std::string mac; // "%02X-%02X-%02X-%02X-%02X-%02X"
    std::string adapterName;
    std::string description;
    uint64_t transmitLinkSpeed = 0;
    uint64_t receiveLinkSpeed = 0;
};

// The process-wide system-information object; paces the adapter log line.
class CSystemInfo {
public:
    // Built in its turn of the start-up order (defined out of line, so never constant-initialised).
    CSystemInfo();

    // Enumerations ended since an adapter was last logged; starts high so the first one logs.
    int adapterLogCounter;
};

// One adapter as the system lists it, its unicast addresses already formatted (an empty text for
// a family that cannot be formatted).
struct RawAdapter {
    std::string adapterName;
    std::wstring description;
    std::vector<unsigned char> physicalAddress;
    std::vector<std::string> unicastAddresses;
    uint64_t transmitLinkSpeed = 0;
    uint64_t receiveLinkSpeed = 0;
};

// Appends the usable adapters of raw to out, in order, logging one of them when info's counter says so.
void AppendUsableAdapters(CSystemInfo& info, const std::vector<RawAdapter>& raw, std::vector<AdapterInfo>& out);
// False only when no query buffer could be obtained; a failed query gives true and an empty list.
bool GetNetAdapters(CSystemInfo& info, std::vector<AdapterInfo>& out);

// "00-1A-..." upper case, or "" when the address is not 6 bytes long.
std::string FormatMac(const std::vector<unsigned char>& address);
