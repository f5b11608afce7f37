#include "GroupRules.h"

#include <set>
#include <utility>

#include "TextConvert.h"

std::vector<NetbarInfo> FindSearchMatches(const std::vector<NetbarGroupInfo>& groups, const std::wstring& text)
{
    std::vector<NetbarInfo> matches;
    std::set<std::wstring> seen;
    for (const NetbarGroupInfo& group : groups) {
        if (group.id == FunctionGroupId) {
            continue;
        }
        for (const NetbarInfo& netbar : group.netbars) {
            bool found = netbar.gid.find(text) != std::wstring::npos || netbar.name.find(text) != std::wstring::npos;
            if (found && seen.insert(netbar.gid).second) {
                matches.push_back(netbar);
            }
        }
    }
    return matches;
}

void MarkAbnormalNetbars(std::vector<NetbarGroupInfo>& groups, const std::vector<std::string>& abnormalGids)
{
    for (const std::string& abnormal : abnormalGids) {
        const std::wstring gid = AnsiToWideString(abnormal);
        for (NetbarGroupInfo& group : groups) {
            const int last = group.count - 1;
            if (last < 0 || last >= static_cast<int>(group.netbars.size())) {
                continue;
            }
            for (size_t i = 0; i < group.netbars.size(); ++i) {
                NetbarInfo& netbar = group.netbars[i];
                if (netbar.online && netbar.gid == gid) {
                    netbar.statusOk = 0;
                    std::swap(netbar, group.netbars[last]);
                    break;
                }
            }
        }
    }
}
