#pragma once
// Where the gate server is, and how its address appears in the log.
#include <winsock2.h>
#include <windows.h>

#include <string>

// The gate host's first IPv4 address, or the configured default gate address (at once when
// the event stop is set while it waits between look-ups).
std::string ResolveGateAddress(HANDLE stop = nullptr);
// "*.*.*.*" for the default gate address, otherwise "*." and the text after the first ".".
std::string MaskGateAddress(const std::string& address);
