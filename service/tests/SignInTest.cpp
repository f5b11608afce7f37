#include <functional>

#include "StandInService.h"
#include "SystemInfo.h"
#include "WebApiClient.h"

namespace {

const char kNetworkError[] = "登录失败,请检查网络是否通畅";
const char kBadData[] = "服务器返回数据错误,请联系客服人员";
const char kNoData[] = "登陆后数据验证错误,请联系客服人员";
const char kNoToken[] = "token获取失败,请联系客服人员";

struct SignInCase {
    std::string answer;
    int result;
    const char* errorText;
    const char* tokenAfter;
};

const std::string kEmptyBody = BodyAnswer(R"("")");

} // namespace

class SignInTest : public StandInTest {};

TEST_F(SignInTest, AnswersDecideStatusErrorTextAndStoredToken)
{
    const SignInCase cases[] = {
        {kEmptyBody, -1, kNetworkError, "FixtureWebToken7"},
        {BodyAnswer(R"("<html><body>error</body></html>")"), -1, kBadData, "FixtureWebToken7"},
        {PlainAnswer(R"("[]")"), -1, kNetworkError, "FixtureWebToken7"},
        {PlainAnswer(R"("null")"), -1, kNetworkError, "FixtureWebToken7"},
        {PlainAnswer(R"("{\"status\":200,\"data\":{\"web_token\":\"Trunc")"), -1, kNetworkError, "FixtureWebToken7"},
        {BodyAnswer(R"("Zm9vYmFy")"), -1, kNetworkError, "FixtureWebToken7"},
        {JsonAnswer(u8R"({"status":"200","info":"请重试"})"), -1, "请重试", "FixtureWebToken7"},
        {JsonAnswer(R"({"status":"200"})"), -1, "", "FixtureWebToken7"},
        {JsonAnswer(u8R"({"status":405,"info":"需要短信验证码"})"), 405, "需要短信验证码", "FixtureWebToken7"},
        {JsonAnswer(R"({"status":408})"), 408, "", "FixtureWebToken7"},
        {JsonAnswer(R"({"status":403,"info":"denied","data":{"web_token":"RefusedToken01"}})"), 403, "denied",
         "FixtureWebToken7"},
        {JsonAnswer(R"({"status":200})"), -1, kNoData, "FixtureWebToken7"},
        {JsonAnswer(R"({"status":200,"data":null})"), -1, kNoData, "FixtureWebToken7"},
        {JsonAnswer(R"({"status":200,"data":{"web_token":"NewLoginToken01"}})"), 200, kNetworkError,
         "NewLoginToken01"},
        // An empty token replaces the stored one and fails.
        {JsonAnswer(R"({"status":200,"data":{}})"), -1, kNoToken, ""},
        {JsonAnswer(R"({"status":200,"data":{"web_token":"NewLoginToken02"}})"), 200, kNetworkError,
         "NewLoginToken02"},
    };
    for (const SignInCase& c : cases) {
        ScriptAnswer("clientapi/singlelogin", c.answer);
        std::string errorText = "old";
        EXPECT_EQ(c.result, GetWebApiClient().SingleLogin("13800000000", "Secret#Pass01", errorText)) << c.answer;
        EXPECT_EQ(c.errorText, errorText) << c.answer;
        EXPECT_EQ(c.tokenAfter, GetWebApiClient().GetWebToken()) << c.answer;
    }
}

TEST_F(SignInTest, EachOperationSendsItsMembersInOrder)
{
    const std::string pcSign = GetPcSign();
    ASSERT_FALSE(pcSign.empty());
    struct Case {
        const char* path;
        std::function<std::string(std::string&)> call;
        std::string request;
    };
    CWebApiClient& client = GetWebApiClient();
    const Case cases[] = {
        {"clientapi/scan/check/token", [&](std::string& e) { return std::to_string(client.CheckScanToken("UcTok01", e)); },
         R"({"uc_token":"UcTok01","pc_sign":")" + pcSign + R"("})"},
        {"clientapi/sendconfirmlogincode", [&](std::string& e) { return YesNo(client.SendConfirmLoginCode("13800000001", e)); },
         R"({"user_phone":"13800000001"})"},
        {"clientapi/singlelogin", [&](std::string& e) { return std::to_string(client.SingleLogin("13800000002", "Pw\"\\1", e)); },
         R"({"user_phone":"13800000002","password":"Pw\"\\1","pc_sign":")" + pcSign + R"("})"},
        {"clientapi/confirmlogin",
         [&](std::string& e) { return std::to_string(client.ConfirmLogin("13800000003", "PwConfirm1", "864209", e)); },
         R"({"user_phone":"13800000003","password":"PwConfirm1","verify_code":"864209","pc_sign":")" + pcSign + R"("})"},
        // Values end at their first NUL; an empty phone is sent as "".
        {"clientapi/sendconfirmlogincode",
         [&](std::string& e) { return YesNo(client.SendConfirmLoginCode(std::string("139\0tail", 8), e)); },
         R"({"user_phone":"139"})"},
        {"clientapi/sendconfirmlogincode", [&](std::string& e) { return YesNo(client.SendConfirmLoginCode("", e)); },
         R"({"user_phone":""})"},
    };
    for (const Case& c : cases) {
        ResetStandIn();
        std::string errorText;
        std::string result = c.call(errorText);
        EXPECT_TRUE(result == "200" || result == "true") << c.path << " " << result;
        EXPECT_EQ(c.request, OnlyRequest(c.path)) << c.path;
    }
}

TEST_F(SignInTest, AnsiAccountTextArrivesAsUtf8)
{
    // The second character's GBK form ends in a backslash byte (9C 5C).
    const std::string account = "测试淺";
    std::string errorText;
    EXPECT_TRUE(GetWebApiClient().SendConfirmLoginCode(account, errorText));
    EXPECT_EQ(u8R"({"user_phone":"测试淺"})", OnlyRequest("clientapi/sendconfirmlogincode"));
}

TEST_F(SignInTest, ScanAndCodeOperationsUseTheirOwnTexts)
{
    CWebApiClient& client = GetWebApiClient();
    std::string errorText;

    ScriptAnswer("clientapi/scan/check/token", JsonAnswer(R"({"status":200})"));
    EXPECT_EQ(-1, client.CheckScanToken("UcTok01", errorText));
    EXPECT_EQ("微信登陆后数据验证错误,请联系客服人员", errorText);

    ScriptAnswer("clientapi/scan/check/token", JsonAnswer(R"({"status":200,"data":{"web_token":"ScanToken0001"}})"));
    EXPECT_EQ(200, client.CheckScanToken("UcTok01", errorText));
    EXPECT_EQ("ScanToken0001", client.GetWebToken());

    ScriptAnswer("clientapi/confirmlogin", JsonAnswer(R"({"status":200,"data":{"web_token":"ConfirmToken01"}})"));
    EXPECT_EQ(200, client.ConfirmLogin("13800000003", "PwConfirm1", "864209", errorText));
    EXPECT_EQ("ConfirmToken01", client.GetWebToken());

    const struct {
        std::string answer;
        bool result;
        const char* errorText;
    } codeCases[] = {
        {JsonAnswer(R"({"status":200})"), true, "获取验证码失败,请检查网络是否通畅"},
        {JsonAnswer(u8R"({"status":429,"info":"请求太频繁"})"), false, "请求太频繁"},
        {JsonAnswer(R"({"status":"200"})"), false, ""},
        {kEmptyBody, false, "获取验证码失败,请检查网络是否通畅"},
        {BodyAnswer(R"("<html></html>")"), false, "服务器返回数据错误,请联系客服人员"},
        {PlainAnswer(R"("{oops")"), false, "获取验证码失败,请检查网络是否通畅"},
    };
    for (const auto& c : codeCases) {
        ScriptAnswer("clientapi/sendconfirmlogincode", c.answer);
        errorText = "old";
        EXPECT_EQ(c.result, client.SendConfirmLoginCode("13800000001", errorText)) << c.answer;
        EXPECT_EQ(c.errorText, errorText) << c.answer;
    }
}
