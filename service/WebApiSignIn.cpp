#include "WebApiClient.h"

#include "JsonAccess.h"
#include "LogWriter.h"
#include "SystemInfo.h"
#include "WebApiAnswer.h"
#include "WebApiEnvelope.h"

const char kSignInNetworkError[] = "登录失败,请检查网络是否通畅";
const char kCodeRequestNetworkError[] = "获取验证码失败,请检查网络是否通畅";

namespace {

const char kBadServerData[] = "服务器返回数据错误,请联系客服人员";
const char kTokenMissing[] = "token获取失败,请联系客服人员";

struct SignInTexts {
    const char* networkError;
    const char* noDataError;
    const char* logNoAnswer;
    const char* logHtml;
    const char* logSuccess;
    const char* logOther; // %s: the answer, without its secrets
};

const SignInTexts kScanTexts = {kSignInNetworkError,     "微信登陆后数据验证错误,请联系客服人员",
                                "微信登录 通信失败",     "微信登录 失败,服务器返回错误数据",
                                "微信登录 成功",         "微信登陆 %s"};
const SignInTexts kLoginTexts = {kSignInNetworkError, "登陆后数据验证错误,请联系客服人员",
                                 "登录 通信失败",     "登录 失败,服务器返回错误数据",
                                 "登录 成功",         "Login %s"};
const SignInTexts kCodeTexts = {kCodeRequestNetworkError,           "",
                                "获取验证码 通信失败",              "获取验证码 失败,服务器返回错误数据",
                                "获取验证码 成功",                  "GetVerificationCode %s"};

// The steps every sign-in call shares up to the status: true when the answer is a JSON object.
bool ReadSignInAnswer(const WebApiAnswer& answer, const SignInTexts& texts, std::string& errorText)
{
    errorText = texts.networkError;
    if (answer.IsHtml()) {
        errorText = kBadServerData;
        WriteLog(texts.logHtml);
        return false;
    }
    if (answer.IsNoAnswer()) {
        WriteLog(texts.logNoAnswer);
        return false;
    }
    if (!answer.IsObject()) {
        WriteLog(texts.logOther, answer.ForLog().c_str());
        return false;
    }
    return true;
}

// Status and token of a token sign-in answer; the token replaces the stored one, even when empty.
int FinishTokenSignIn(const WebApiAnswer& answer, const SignInTexts& texts, std::string& errorText,
                      std::string& webToken)
{
    int status = answer.Status();
    if (status != WebApiOk) {
        errorText = AnsiFromUtf8(answer.StringMember("info"));
        WriteLog(texts.logOther, answer.ForLog().c_str());
        return status;
    }
    const rapidjson::Value* data = answer.Member("data");
    if (!data || data->IsNull()) {
        errorText = texts.noDataError;
        WriteLog(texts.logOther, answer.ForLog().c_str());
        return WebApiNoAnswer;
    }
    webToken = GetJsonString(*data, "web_token");
    if (webToken.empty()) {
        errorText = kTokenMissing;
        WriteLog(texts.logOther, answer.ForLog().c_str());
        return WebApiNoAnswer;
    }
    WriteLog(texts.logSuccess);
    return WebApiOk;
}

} // namespace

int CWebApiClient::CheckScanToken(const std::string& ucToken, std::string& errorText)
{
    static const std::string pcSign = GetPcSign();
    std::string request = WebApiRequest().Add("uc_token", ucToken).Add("pc_sign", pcSign).Json();
    WebApiAnswer answer(PostToWebService("clientapi/scan/check/token", request));
    if (!ReadSignInAnswer(answer, kScanTexts, errorText))
        return WebApiNoAnswer;
    return FinishTokenSignIn(answer, kScanTexts, errorText, m_webToken);
}

bool CWebApiClient::SendConfirmLoginCode(const std::string& phone, std::string& errorText)
{
    std::string request = WebApiRequest().Add("user_phone", phone).Json();
    WebApiAnswer answer(PostToWebService("clientapi/sendconfirmlogincode", request));
    if (!ReadSignInAnswer(answer, kCodeTexts, errorText))
        return false;
    if (answer.Status() != WebApiOk) {
        errorText = AnsiFromUtf8(answer.StringMember("info"));
        WriteLog("获取验证码 失败[%d]", answer.Status());
        return false;
    }
    WriteLog(kCodeTexts.logSuccess);
    return true;
}

int CWebApiClient::SingleLogin(const std::string& phone, const std::string& password, std::string& errorText)
{
    static const std::string pcSign = GetPcSign();
    std::string request =
        WebApiRequest().Add("user_phone", phone).Add("password", password).Add("pc_sign", pcSign).Json();
    WebApiAnswer answer(PostToWebService("clientapi/singlelogin", request));
    if (!ReadSignInAnswer(answer, kLoginTexts, errorText))
        return WebApiNoAnswer;
    return FinishTokenSignIn(answer, kLoginTexts, errorText, m_webToken);
}

int CWebApiClient::ConfirmLogin(const std::string& phone, const std::string& password, const std::string& verifyCode,
                                std::string& errorText)
{
    static const std::string pcSign = GetPcSign();
    std::string request = WebApiRequest()
                              .Add("user_phone", phone)
                              .Add("password", password)
                              .Add("verify_code", verifyCode)
                              .Add("pc_sign", pcSign)
                              .Json();
    WebApiAnswer answer(PostToWebService("clientapi/confirmlogin", request));
    if (!ReadSignInAnswer(answer, kLoginTexts, errorText))
        return WebApiNoAnswer;
    return FinishTokenSignIn(answer, kLoginTexts, errorText, m_webToken);
}
