#include <gtest/gtest.h>

#include "JsonAccess.h"

namespace {

rapidjson::Document Parse(const char* json)
{
    rapidjson::Document document;
    document.Parse(json);
    EXPECT_FALSE(document.HasParseError()) << json;
    return document;
}

} // namespace

TEST(JsonAccessTest, GetJsonIntTable)
{
    rapidjson::Document d = Parse(R"({"neg":-5,"ok":200,"text":"200","big":4294967295,"real":1.0,
        "flag":true,"nil":null,"obj":{},"arr":[1],"max":2147483647,"over":2147483648,"dup":1,"dup":2})");
    const std::pair<const char*, int> cases[] = {
        {"neg", -5}, {"ok", 200}, {"text", -1}, {"big", -1}, {"real", -1}, {"flag", -1}, {"nil", -1},
        {"obj", -1}, {"arr", -1}, {"max", 2147483647}, {"over", -1}, {"missing", -1}, {"OK", -1}, {"dup", 1},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(value, GetJsonInt(d, key)) << key;
}

TEST(JsonAccessTest, GetJsonStringTable)
{
    rapidjson::Document d = Parse(R"({"s":"text","empty":"","nil":null,"num":123,"obj":{"s":"x"},
        "nul":"ab\u0000cd","zh":"\u4e2d"})");
    const std::pair<const char*, std::string> cases[] = {
        {"s", "text"}, {"empty", ""}, {"nil", ""}, {"num", ""}, {"obj", ""}, {"missing", ""},
        {"nul", "ab"}, {"zh", "\xE4\xB8\xAD"},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(value, GetJsonString(d, key)) << key;
}

TEST(JsonAccessTest, NonObjectValuesHaveNoMembers)
{
    for (const char* json : {"[1,2]", "\"text\"", "5", "null", "true"}) {
        rapidjson::Document d = Parse(json);
        EXPECT_EQ(-1, GetJsonInt(d, "a")) << json;
        EXPECT_EQ("", GetJsonString(d, "a")) << json;
    }
}
