#pragma once
// How the start-up context finds the local address and MAC it caches: the first usable adapter of
// the system, else the first one the older adapter query offers. Tests hand the context a finder
// of their own.
#include <functional>
#include <string>
#include <vector>

#include "NetAdapters.h"

// true with ip and mac set when an adapter was found; the outputs are untouched otherwise.
using LocalAddressFinder = std::function<bool(CSystemInfo& info, std::string& ip, std::string& mac)>;

bool FindSystemLocalAddress(CSystemInfo& info, std::string& ip, std::string& mac);

// One adapter as the older adapter-information query lists it.
struct LegacyAdapter {
    std::string description;
    std::string firstIp;
    std::vector<unsigned char> address;
};

// The first legacy adapter usable for the local address; false when none.
bool ChooseLegacyAdapter(const std::vector<LegacyAdapter>& adapters, std::string& ip, std::string& mac);
