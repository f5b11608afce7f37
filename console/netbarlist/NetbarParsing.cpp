#include "NetbarParsing.h"

#include <rapidjson/document.h>

#include "JsonAccess.h"
#include "TextConvert.h"

namespace {

bool ParseBounded(const std::string& json, rapidjson::Document& document)
{
    return json.size() <= kMaxNetbarAnswerBytes && ParseBoundedJson(document, json.c_str());
}

// The service's texts are UTF-8; they go straight to UTF-16, so no character is lost on the way.
std::wstring WideText(const rapidjson::Value& value)
{
    std::wstring text;
    Utf8ToWide(std::string(value.GetString(), value.GetStringLength()), text);
    return text;
}

// A group element with its name and id read; false when it lacks either.
bool ReadGroupHeader(const rapidjson::Value& element, NetbarGroupInfo& group)
{
    if (!IsJsonString(&element, "group_name") || !IsJsonInt(&element, "group_id"))
        return false;
    group.name = WideText(*FindJsonMember(&element, "group_name"));
    group.id = std::to_wstring(FindJsonMember(&element, "group_id")->GetInt());
    return true;
}

NetbarInfo ReadNetbar(const rapidjson::Value& element, const NetbarGroupInfo& group)
{
    NetbarInfo netbar;
    netbar.name = WideText(*FindJsonMember(&element, "netbar_name"));
    netbar.gid = std::to_wstring(FindJsonMember(&element, "gid")->GetInt());
    netbar.groupName = group.name;
    netbar.groupId = group.id;
    return netbar;
}

bool HasNetbarMembers(const rapidjson::Value& element)
{
    return IsJsonString(&element, "netbar_name") && IsJsonInt(&element, "gid");
}

// False when the group's "netbar_list" is no array: the caller stops reading "default_group".
bool ReadDefaultGroup(const rapidjson::Value& element, std::vector<NetbarGroupInfo>& groups)
{
    NetbarGroupInfo group;
    if (!ReadGroupHeader(element, group))
        return true;
    const rapidjson::Value* list = FindJsonMember(&element, "netbar_list");
    if (!list || !list->IsArray())
        return false;
    std::vector<NetbarInfo> offline;
    for (const auto& item : list->GetArray()) {
        const rapidjson::Value* status = FindJsonMember(&item, "online_status");
        if (!HasNetbarMembers(item) || !status || !status->IsBool())
            continue;
        NetbarInfo netbar = ReadNetbar(item, group);
        netbar.online = status->GetBool() ? 1 : 0;
        (netbar.online ? group.netbars : offline).push_back(std::move(netbar));
    }
    group.count = static_cast<int32_t>(group.netbars.size());
    for (auto& netbar : offline)
        group.netbars.push_back(std::move(netbar));
    groups.push_back(std::move(group));
    return true;
}

void ReadMineGroup(const rapidjson::Value& element, std::vector<NetbarGroupInfo>& groups)
{
    NetbarGroupInfo group;
    if (!ReadGroupHeader(element, group))
        return;
    const rapidjson::Value* list = FindJsonMember(&element, "netbar_list");
    if (list && list->IsArray()) {
        for (const auto& item : list->GetArray()) {
            if (HasNetbarMembers(item))
                group.netbars.push_back(ReadNetbar(item, group));
        }
    }
    groups.push_back(std::move(group));
}

}  // namespace

std::vector<NetbarGroupInfo> ParseGroupList(const std::string& json)
{
    std::vector<NetbarGroupInfo> groups;
    rapidjson::Document document;
    if (!ParseBounded(json, document))
        return groups;
    const rapidjson::Value* data = FindJsonMember(&document, "data");
    if (!data || !data->IsObject())
        return groups;
    const rapidjson::Value* defaults = FindJsonMember(data, "default_group");
    if (defaults && defaults->IsArray()) {
        for (const auto& element : defaults->GetArray()) {
            if (!ReadDefaultGroup(element, groups))
                break;
        }
    }
    const rapidjson::Value* mine = FindJsonMember(data, "mine_group");
    if (mine && mine->IsArray()) {
        for (const auto& element : mine->GetArray())
            ReadMineGroup(element, groups);
    }
    return groups;
}

std::vector<std::string> ParseAbnormalGids(const std::string& json)
{
    std::vector<std::string> gids;
    rapidjson::Document document;
    if (!ParseBounded(json, document))
        return gids;
    const rapidjson::Value* data = FindJsonMember(&document, "data");
    if (!data || !data->IsArray())
        return gids;
    for (const auto& element : data->GetArray()) {
        if (!element.IsObject())
            continue;
        std::string gid = GetJsonString(element, "gid");
        if (!gid.empty())
            gids.push_back(gid);
    }
    return gids;
}
