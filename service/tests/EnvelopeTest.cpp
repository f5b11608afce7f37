#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Crypto.h"
#include "JsonAccess.h"
#include "Settings.h"
#include "StandInService.h"
#include "WebApiClient.h"

namespace {

std::string JsonStringLiteral(const std::string& text)
{
    rapidjson::StringBuffer literal;
    rapidjson::Writer<rapidjson::StringBuffer> writer(literal);
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return literal.GetString();
}

std::string NestedArrays(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string NestedObjects(size_t depth)
{
    std::string text;
    for (size_t level = 1; level < depth; ++level)
        text += R"({"a":)";
    return text + "{}" + std::string(depth - 1, '}');
}

// A sign-in answer with a token whose "data" also holds arrays nested depth levels in all.
std::string TokenAnswerNested(size_t depth)
{
    return R"({"status":200,"data":{"web_token":"DeepToken0001","x":)" + NestedArrays(depth - 2) + "}}";
}

} // namespace

class EnvelopeTest : public StandInTest {};

TEST_F(EnvelopeTest, RequestBodiesOfOneLineAndOfSeveralLinesReachTheService)
{
    const std::string shortList = "1";
    const std::string longList = "1001-1002-1003-1004-1005-1006-1007-1008-1009-1010-1011-1012-1013-1014";
    for (const std::string& gids : {shortList, longList}) {
        ScriptAnswer("clientapi/setuselog", JsonAnswer(R"({"status":200})"));
        EXPECT_TRUE(GetWebApiClient().SetUseLog(gids)) << gids;
        std::vector<RecordedRequest> requests = RecordedRequests("clientapi/setuselog");
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(R"({"web_token":"FixtureWebToken7","gid_list":")" + gids + R"("})", requests[0].json);
        // A line of 72 Base64 characters holds 54 bytes: from 48 bytes of JSON on (four blocks) the body
        // has line feeds.
        EXPECT_EQ(gids == longList, requests[0].lineFeeds) << gids;
    }
}

TEST_F(EnvelopeTest, AnswersOfEveryLengthDecodeToTheirExactText)
{
    const char* texts[] = {
        R"({"status":200})",                                   // 14 bytes: one block
        R"({"status": 200 })",                                 // 16 bytes: a whole padding block
        R"({"status":200,"data":"abcdefgh"})",                 // two blocks
        R"({"status":200,"data":"abcdefghijklmnopqrstuvw"})",  // three blocks
        R"({"status":200,"data":[{"id":"g1","name":"first group"},{"id":"g2","name":"second"}]})", // line feeds
    };
    for (const char* text : texts) {
        rapidjson::StringBuffer literal;
        rapidjson::Writer<rapidjson::StringBuffer> writer(literal);
        writer.String(text);
        ScriptAnswer("clientapi/showallgroup", PlainAnswer(literal.GetString()));
        std::string answer;
        EXPECT_TRUE(GetWebApiClient().ShowAllGroup(answer)) << text;
        EXPECT_EQ(text, answer);
    }
}

TEST_F(EnvelopeTest, TheBodyOfTheLastAttemptCountsWhateverItsHttpStatus)
{
    ScriptQueue("clientapi/checkwebtoken", R"([{"http":500,"body":"<html>busy</html>"}])");
    EXPECT_EQ(WebApiOk, GetWebApiClient().CheckWebToken());
    EXPECT_EQ(2u, RecordedRequests("clientapi/checkwebtoken").size());

    ScriptQueue("clientapi/checkwebtoken",
                R"([{"http":500,"json":{"status":200}},{"http":503,"json":{"status":403}}])");
    EXPECT_EQ(WebApiTokenInvalid, GetWebApiClient().CheckWebToken());
    EXPECT_EQ(2u, RecordedRequests("clientapi/checkwebtoken").size());

    ScriptQueue("clientapi/checkwebtoken", R"([{"http":500,"body":""},{"http":500,"body":"<html>down</html>"}])");
    EXPECT_EQ(0, GetWebApiClient().CheckWebToken());
}

TEST_F(EnvelopeTest, AnAnswerSlowerThanTheTransferTimeOutIsNoAnswer)
{
    ScriptAnswer("clientapi/log/num", R"({"delay":6,"json":{"status":200,"data":{"num":4}}})");
    int num = -1;
    EXPECT_FALSE(GetWebApiClient().GetLogNum(num));
    EXPECT_EQ(0, num);
    EXPECT_EQ(2u, RecordedRequests("clientapi/log/num").size());
}

TEST_F(EnvelopeTest, AnswersNestedPastTheBoundAreUnparsableAndEndTheOperation)
{
    const char kNetworkError[] = "登录失败,请检查网络是否通畅";
    const struct {
        const char* what;
        std::string json;
        int result;
    } signIns[] = {
        {"300,000 arrays", NestedArrays(300000), WebApiNoAnswer},
        {"100,000 objects", NestedObjects(100000), WebApiNoAnswer},
        {"one level past the bound", TokenAnswerNested(kMaxJsonDepth + 1), WebApiNoAnswer},
        {"at the bound", TokenAnswerNested(kMaxJsonDepth), WebApiOk},
    };
    for (const auto& c : signIns) {
        ScriptAnswer("clientapi/singlelogin", PlainAnswer(JsonStringLiteral(c.json)));
        std::string errorText;
        EXPECT_EQ(c.result, GetWebApiClient().SingleLogin("13800000000", "DeepPass0001", errorText)) << c.what;
        EXPECT_EQ(c.result == WebApiOk ? "DeepToken0001" : kFixtureToken, GetWebApiClient().GetWebToken()) << c.what;
        if (c.result != WebApiOk)
            EXPECT_EQ(kNetworkError, errorText) << c.what;
    }

    // Failures log a copy of the answer without its secrets; a counter answer is one.
    ScriptAnswer("clientapi/log/num", PlainAnswer(JsonStringLiteral(NestedObjects(100000))));
    int num = -1;
    EXPECT_FALSE(GetWebApiClient().GetLogNum(num));

    // The remote object inside an answer is parsed again after its own decryption.
    const std::string sealedRemote = AesEncrypt(NestedObjects(100000), GetSharedKey());
    ScriptAnswer("clientapi/client/remote",
                 JsonAnswer(R"({"status":200,"data":{"remote":)" + JsonStringLiteral(sealedRemote) + "}}"));
    std::string id = "kept id", password = "kept password";
    GetWebApiClient().GetClientRemote("1001", "00-11-22-33-44-55", id, password);
    EXPECT_EQ("|", id + "|" + password);
}
