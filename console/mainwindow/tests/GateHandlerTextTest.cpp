// The texts of the gate handler: the command-14 request and the forwarded answer (the chart script
// is PerformanceScriptTest's).
#include <gtest/gtest.h>

#include "GateHandlerText.h"
#include "JsonAccess.h"

TEST(ClientRemoteRequest, WrittenAsJsonAndRefusedWhenTooLong)
{
    std::string json;
    ASSERT_TRUE(BuildClientRemoteRequest("192.168.1.20", 4, json));
    EXPECT_EQ(R"({"CommandCode":14,"ip":"192.168.1.20","type":4})", json);
    // A quote cannot end the address early: the writer escapes it.
    ASSERT_TRUE(BuildClientRemoteRequest("1.2.3.4\",\"type\":9", 2, json));
    EXPECT_EQ(R"({"CommandCode":14,"ip":"1.2.3.4\",\"type\":9","type":2})", json);

    const std::string fits(kMaxClientRemoteRequest - std::string(R"({"CommandCode":14,"ip":"","type":3})").size(), 'a');
    EXPECT_TRUE(BuildClientRemoteRequest(fits, 3, json));
    EXPECT_EQ(kMaxClientRemoteRequest, json.size());
    EXPECT_FALSE(BuildClientRemoteRequest(fits + "a", 3, json));
    EXPECT_TRUE(json.empty());
}

TEST(ForwardedMessage, ParsedByCommandAndType)
{
    const std::string deep = R"({"CommandCode":17,"type":4,"AuthCode":"abc","x":)" + std::string(kMaxJsonDepth, '[') +
                             std::string(kMaxJsonDepth, ']') + "}";
    struct Case {
        const char* json;
        ForwardedParse result;
        int type;
        const char* code;
    };
    const Case cases[] = {
        {R"({"CommandCode":17,"type":4,"AuthCode":"abc"})", ForwardedParse::Ok, 4, "abc"},
        {R"({"CommandCode":17})", ForwardedParse::Ok, -1, ""},
        {R"({"CommandCode":17,"type":"4","AuthCode":5})", ForwardedParse::Ok, -1, ""},
        {R"({"CommandCode":14,"type":4})", ForwardedParse::OtherCommand, -1, ""},
        {R"({"CommandCode":"17"})", ForwardedParse::BadCommand, -1, ""},
        {R"({"type":4})", ForwardedParse::BadCommand, -1, ""},
        {R"([17])", ForwardedParse::BadJson, -1, ""},
        {R"({"CommandCode":17)", ForwardedParse::BadJson, -1, ""},
        {deep.c_str(), ForwardedParse::BadJson, -1, ""},  // nests past the bound
    };
    for (const Case& c : cases) {
        ForwardedRemoteCode answer;
        EXPECT_EQ(c.result, ParseForwardedMessage(c.json, answer)) << c.json;
        EXPECT_EQ(c.type, answer.type) << c.json;
        EXPECT_EQ(c.code, answer.authCode) << c.json;
    }
}
