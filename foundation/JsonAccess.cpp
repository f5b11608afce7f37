#include "JsonAccess.h"

#include <rapidjson/reader.h>

namespace {

// Reads a text without building anything, and stops at the first level past kMaxJsonDepth.
class CDepthLimit : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CDepthLimit> {
public:
    bool Default() { return true; }
    bool StartObject() { return Enter(); }
    bool EndObject(rapidjson::SizeType) { return Leave(); }
    bool StartArray() { return Enter(); }
    bool EndArray(rapidjson::SizeType) { return Leave(); }

private:
    bool Enter() { return ++m_depth <= kMaxJsonDepth; }
    bool Leave()
    {
        --m_depth;
        return true;
    }

    unsigned m_depth = 0;
};

} // namespace

const rapidjson::Value* FindJsonMember(const rapidjson::Value* object, const std::string& key)
{
    if (!object || !object->IsObject())
        return nullptr;
    rapidjson::Value name(rapidjson::StringRef(key.data(), key.size()));
    auto member = object->FindMember(name);
    return member == object->MemberEnd() ? nullptr : &member->value;
}

bool IsJsonInt(const rapidjson::Value* object, const std::string& key)
{
    const rapidjson::Value* value = FindJsonMember(object, key);
    return value && value->IsInt();
}

bool IsJsonString(const rapidjson::Value* object, const std::string& key)
{
    const rapidjson::Value* value = FindJsonMember(object, key);
    return value && value->IsString();
}

int GetJsonInt(const rapidjson::Value& object, const std::string& key)
{
    const rapidjson::Value* value = FindJsonMember(&object, key);
    return value && value->IsInt() ? value->GetInt() : -1;
}

std::string GetJsonString(const rapidjson::Value* object, const std::string& key)
{
    const rapidjson::Value* value = FindJsonMember(object, key);
    // Text up to its first null character.
    return value && value->IsString() ? std::string(value->GetString()) : std::string();
}

std::string GetJsonString(const rapidjson::Value& object, const std::string& key)
{
    return GetJsonString(&object, key);
}

bool ParseBoundedJson(rapidjson::Document& document, const char* text)
{
    document.SetNull();
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text);
    CDepthLimit limit;
    if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, limit).IsError())
        return false;
    if (document.Parse<rapidjson::kParseIterativeFlag>(text).HasParseError()) {
        document.SetNull();
        return false;
    }
    return true;
}
