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
        EXPECT_EQ(nullptr, FindJsonMember(&d, "a")) << json;
    }
    const rapidjson::Value* none = nullptr;
    EXPECT_EQ(nullptr, FindJsonMember(none, "a"));
    EXPECT_FALSE(IsJsonInt(none, "a"));
    EXPECT_FALSE(IsJsonString(none, "a"));
    EXPECT_EQ("", GetJsonString(none, "a"));
}

TEST(JsonAccessTest, KindChecksTellAStoredValueFromAMissingOne)
{
    rapidjson::Document d = Parse(R"({"minus":-1,"empty":"","text":"200","num":200,"real":1.0,"nil":null})");
    const struct {
        const char* key;
        bool isInt;
        bool isString;
    } cases[] = {
        {"minus", true, false}, {"empty", false, true}, {"text", false, true}, {"num", true, false},
        {"real", false, false}, {"nil", false, false},  {"missing", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.isInt, IsJsonInt(&d, c.key)) << c.key;
        EXPECT_EQ(c.isString, IsJsonString(&d, c.key)) << c.key;
        EXPECT_EQ(std::string(c.key) != "missing", FindJsonMember(&d, c.key) != nullptr) << c.key;
    }
}

namespace {

// depth arrays, each inside the next, around an optional innermost text.
std::string NestedArrays(size_t depth, const std::string& inside = "")
{
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

std::string NestedObjects(size_t depth)
{
    std::string text;
    for (size_t level = 1; level < depth; ++level)
        text += R"({"a":)";
    return text + "{}" + std::string(depth - 1, '}');
}

} // namespace

TEST(JsonAccessTest, ParsingFromAPeerIsBoundedInDepth)
{
    const struct {
        const char* what;
        std::string json;
        bool parsed;
    } cases[] = {
        {"an object", R"({"status":200,"data":{"list":[{"gid":"1"}]}})", true},
        {"a scalar", "5", true},
        {"arrays at the bound", NestedArrays(kMaxJsonDepth, "1"), true},
        {"objects at the bound", NestedObjects(kMaxJsonDepth), true},
        {"an object around arrays at the bound", "{\"a\":" + NestedArrays(kMaxJsonDepth - 1) + "}", true},
        {"one array past the bound", NestedArrays(kMaxJsonDepth + 1), false},
        {"one object past the bound", NestedObjects(kMaxJsonDepth + 1), false},
        {"300,000 arrays", NestedArrays(300000), false},
        {"100,000 objects", NestedObjects(100000), false},
        {"300,000 arrays, never closed", std::string(300000, '['), false},
        {"broken text", R"({"status":)", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        rapidjson::Document document;
        document.SetObject();
        EXPECT_EQ(c.parsed, ParseBoundedJson(document, c.json.c_str())) << c.what;
        if (!c.parsed)
            EXPECT_TRUE(document.IsNull()) << c.what;
    }
    // Siblings do not add up: only nesting counts.
    rapidjson::Document wide;
    std::string siblings = "[" + NestedArrays(kMaxJsonDepth - 1);
    for (int i = 0; i < 100; ++i)
        siblings += "," + NestedArrays(kMaxJsonDepth - 1);
    ASSERT_TRUE(ParseBoundedJson(wide, (siblings + "]").c_str()));
    EXPECT_EQ(101u, wide.Size());
}
