#pragma once
// Name look-ups of the online peers (gate and relay).
#include <winsock2.h>
#include <windows.h>

#include <string>

const int kHostLookupTries = 5;
const int kHostLookupPauseMs = 3000;

// The first IPv4 address of host as "%d.%d.%d.%d", looked up up to five times pauseMs apart;
// fallback when every look-up failed or no host name is configured, and at once when the
// event stop is set during a pause.
std::string ResolveHostOr(const std::string& host, const std::string& fallback,
                          int pauseMs = kHostLookupPauseMs, HANDLE stop = nullptr);
