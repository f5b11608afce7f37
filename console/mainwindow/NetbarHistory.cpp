#include "NetbarHistory.h"

#include <algorithm>

#include "TextConvert.h"

std::string HistoryReportText(std::vector<NetbarInfo> history)
{
    std::sort(history.begin(), history.end(), VisitedBefore);
    const size_t first = history.size() > kHistoryReportEntries ? history.size() - kHistoryReportEntries : 0;
    std::string text;
    for (size_t i = first; i < history.size(); ++i) {
        std::string gid;
        WideToAnsi(history[i].gid, gid);
        text += gid + "-";
    }
    return text;
}

std::vector<std::string> SplitHistoryText(const std::string& text)
{
    std::vector<std::string> gids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('-', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            gids.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return gids;
}
