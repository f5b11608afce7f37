#include "GroupRules.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "TextConvert.h"

namespace {

// The first netbar of each gid, in their order: one sort of their places, no record per gid.
std::vector<const NetbarInfo*> FirstOfEachGid(const std::vector<const NetbarInfo*>& netbars)
{
    std::vector<size_t> byGid(netbars.size());
    std::iota(byGid.begin(), byGid.end(), 0);
    std::stable_sort(byGid.begin(), byGid.end(),
                     [&](size_t a, size_t b) { return netbars[a]->gid < netbars[b]->gid; });
    std::vector<bool> repeated(netbars.size());
    for (size_t i = 1; i < byGid.size(); ++i) {
        repeated[byGid[i]] = netbars[byGid[i]]->gid == netbars[byGid[i - 1]]->gid;
    }
    std::vector<const NetbarInfo*> first;
    for (size_t i = 0; i < netbars.size(); ++i) {
        if (!repeated[i]) {
            first.push_back(netbars[i]);
        }
    }
    return first;
}

}  // namespace

std::vector<const NetbarInfo*> FindSearchMatches(const std::vector<NetbarGroupInfo>& groups, const std::wstring& text)
{
    std::vector<const NetbarInfo*> matches;
    for (const NetbarGroupInfo& group : groups) {
        if (group.id == FunctionGroupId) {
            continue;
        }
        for (const NetbarInfo& netbar : group.netbars) {
            if (netbar.gid.find(text) != std::wstring::npos || netbar.name.find(text) != std::wstring::npos) {
                matches.push_back(&netbar);
            }
        }
    }
    return FirstOfEachGid(matches);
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
