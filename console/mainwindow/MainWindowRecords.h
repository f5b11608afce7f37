#pragma once
// Records the main window shares with its workers and handlers.
#include <cstdint>
#include <string>

// The counters shown on the function entries: events in red and in all, pending log entries.
struct PendingCounts {
    int32_t red = 0;
    int32_t all = 0;
    int32_t num = 0;
};

// A remote session started through the gate and not reported yet.
struct RemoteSession {
    int64_t startTime = 0;    // seconds since 1970; 0 = none
    uint64_t startTick = 0;   // milliseconds since the system started
    std::string gid;
    std::string clientAddress;
    std::string mac;
    std::string toolName;
    std::string pcName;
    bool answered = false;    // a forwarded code for it started its launch

    void Clear() { *this = RemoteSession(); }
};
