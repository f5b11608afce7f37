#pragma once
// Where the gate server is, and how its address appears in the log.
#include <string>

// The gate host's first IPv4 address, or the configured default gate address.
std::string ResolveGateAddress();
// "*.*.*.*" for the default gate address, otherwise "*." and the text after the first ".".
std::string MaskGateAddress(const std::string& address);
