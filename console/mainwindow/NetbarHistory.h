#pragma once
// The browsing history's texts: the report sent to the web service and the list it sends back.
#include <string>
#include <vector>

#include "NetbarInfo.h"

constexpr size_t kHistoryReportEntries = 20;

// The gids of the 20 most recent entries, oldest first, each followed by "-"; empty for none.
std::string HistoryReportText(std::vector<NetbarInfo> history);

// The gids of a "-"-separated text in order, empty pieces skipped.
std::vector<std::string> SplitHistoryText(const std::string& text);
