#include "StandInService.h"

#include <rapidjson/document.h>

#include "Http.h"
#include "Settings.h"
#include "WebApiClient.h"

namespace {

std::string Control(const std::string& command)
{
    std::string answer;
    EXPECT_EQ(0, HttpPost(answer, "__control", GetSettings().webServiceUrl, command)) << command;
    return answer;
}

} // namespace

void ResetStandIn()
{
    Control(R"({"op":"reset"})");
}

void ScriptAnswer(const std::string& path, const std::string& answer)
{
    ResetStandIn();
    Control(R"({"op":"script","path":")" + path + R"(","answer":)" + answer + "}");
}

void ScriptQueue(const std::string& path, const std::string& answers)
{
    ResetStandIn();
    Control(R"({"op":"script","path":")" + path + R"(","queue":)" + answers + "}");
}

std::vector<RecordedRequest> RecordedRequests(const std::string& path)
{
    rapidjson::Document answer;
    answer.Parse(Control(R"({"op":"requests","path":")" + path + R"("})").c_str());
    std::vector<RecordedRequest> requests;
    if (answer.HasParseError() || !answer.IsObject() || !answer["requests"].IsArray())
        return requests;
    for (const auto& request : answer["requests"].GetArray())
        requests.push_back({request["json"].IsString() ? request["json"].GetString() : "<undecodable>",
                            request["linefeeds"].GetBool()});
    return requests;
}

std::string OnlyRequest(const std::string& path)
{
    std::vector<RecordedRequest> requests = RecordedRequests(path);
    return requests.size() == 1 ? requests[0].json : std::string();
}

std::string JsonAnswer(const std::string& json)
{
    return R"({"json":)" + json + "}";
}

std::string SealedRemoteAnswer(const std::string& remoteJson)
{
    return R"({"seal_remote":true,"json":{"status":200,"data":{"remote":)" + remoteJson + "}}}";
}

std::string PlainAnswer(const std::string& jsonStringLiteral)
{
    return R"({"plain":)" + jsonStringLiteral + "}";
}

std::string BodyAnswer(const std::string& jsonStringLiteral)
{
    return R"({"body":)" + jsonStringLiteral + "}";
}

const char StandInTest::kFixtureToken[] = "FixtureWebToken7";

void StandInTest::SetUp()
{
    ScriptAnswer("clientapi/singlelogin",
                 JsonAnswer(std::string(R"({"status":200,"data":{"web_token":")") + kFixtureToken + R"("}})"));
    std::string errorText;
    ASSERT_EQ(WebApiOk, GetWebApiClient().SingleLogin("13800000000", "FixturePassword1", errorText));
    ResetStandIn();
}

std::string YesNo(bool value)
{
    return value ? "true" : "false";
}
