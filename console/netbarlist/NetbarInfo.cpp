#include "NetbarInfo.h"

const wchar_t* const FunctionGroupId = L"A5C07E39-1D64-4B2F-86E1-0F93D7B24C58";
const wchar_t* const kAllNetbarsEntryName = L"所有网吧数据";
const wchar_t* const kMonitoringEntryName = L"Dovra";

namespace {

NetbarInfo FunctionEntry(const wchar_t* name, const wchar_t* counterText)
{
    NetbarInfo entry;
    entry.functionEntry = 1;
    entry.groupId = FunctionGroupId;
    entry.name = name;
    entry.gid = counterText;
    return entry;
}

}  // namespace

NetbarGroupInfo MakeFunctionGroup()
{
    NetbarGroupInfo group;
    group.id = FunctionGroupId;
    group.name = L"功能分组";
    group.netbars.push_back(FunctionEntry(kAllNetbarsEntryName, L"报警数据0条"));
    group.netbars.push_back(FunctionEntry(kMonitoringEntryName, L"0/0"));
    return group;
}

NetbarPlace FindNetbar(const std::vector<NetbarGroupInfo>& groups, const std::wstring& gid)
{
    for (size_t g = 0; g < groups.size(); ++g) {
        for (const NetbarInfo& netbar : groups[g].netbars) {
            if (netbar.gid == gid && !netbar.IsFunctionEntry()) {
                return NetbarPlace{static_cast<int>(g), &netbar};
            }
        }
    }
    return NetbarPlace();
}

bool VisitedBefore(const NetbarInfo& a, const NetbarInfo& b) { return a.visitNumber < b.visitNumber; }

uint64_t NextNetbarSequence()
{
    static uint64_t next = 0;
    return next++;
}
