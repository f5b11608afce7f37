#pragma once
// What the console keeps about the operator's netbars: one record per netbar (or per entry of the
// built-in function group) and one per group. Plain values: copies share nothing.
#include <cstdint>
#include <string>
#include <vector>

// Id of the built-in function group and of its two entries.
extern const wchar_t* const FunctionGroupId;
// Names of the function group's entries: the all-netbars entry opens the dashboard, the
// monitoring entry the pending list.
extern const wchar_t* const kAllNetbarsEntryName;
extern const wchar_t* const kMonitoringEntryName;

struct NetbarInfo {
    uint8_t reserved = 0;
    uint8_t functionEntry = 0;
    uint8_t online = 0;
    uint8_t statusOk = 1;  // cleared when the netbar is on the abnormal list
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    std::wstring groupName;
    std::wstring groupId;
    std::wstring gid;  // decimal text; a function entry's counter text
    std::wstring name;
    int64_t visitNumber = 0;  // browsing history: larger is more recent

    bool IsFunctionEntry() const { return groupId == FunctionGroupId; }
};

struct NetbarGroupInfo {
    int32_t count = 0;  // netbars online when the list was parsed
    std::wstring id;
    std::wstring name;
    std::vector<NetbarInfo> netbars;  // online ones first, each part in the service's order
};

// The group the main window places first: "功能分组" with the all-netbars and monitoring entries.
NetbarGroupInfo MakeFunctionGroup();

// Where the first netbar with gid stands among groups, in order: its group's place and the
// netbar; {-1, null} when none. The function entries are no netbars: their gids are counter texts.
struct NetbarPlace {
    int group = -1;
    const NetbarInfo* netbar = nullptr;
};
NetbarPlace FindNetbar(const std::vector<NetbarGroupInfo>& groups, const std::wstring& gid);

// History order: a before b when a was visited earlier.
bool VisitedBefore(const NetbarInfo& a, const NetbarInfo& b);

// One counter for the process (main thread only): history visit numbers and row order keys.
// Hands out its current value, starting at 0, and then counts on.
uint64_t NextNetbarSequence();
