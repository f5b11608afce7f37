#include "JsonAccess.h"

namespace {

const rapidjson::Value* FindMember(const rapidjson::Value& object, const std::string& key)
{
    if (!object.IsObject())
        return nullptr;
    rapidjson::Value name(rapidjson::StringRef(key.data(), key.size()));
    auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

} // namespace

int GetJsonInt(const rapidjson::Value& object, const std::string& key)
{
    const rapidjson::Value* value = FindMember(object, key);
    return value && value->IsInt() ? value->GetInt() : -1;
}

std::string GetJsonString(const rapidjson::Value& object, const std::string& key)
{
    const rapidjson::Value* value = FindMember(object, key);
    // Text up to its first null character.
    return value && value->IsString() ? std::string(value->GetString()) : std::string();
}
