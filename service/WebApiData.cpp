/*
 * Implements the client's data operations, each a blocking round trip. The request JSON with the
 * stored token goes through PostToWebService, and WebApiAnswer decodes what comes back. An
 * operation then separates no answer, an unusable answer and a status other than 200, logs which
 * one it was, and fills its outputs on success. Operations that need just the status share
 * AcceptStatus200; the others check further members themselves. The token is read here but not
 * changed.
 */
#include "WebApiClient.h"

#include "JsonAccess.h"
#include "LogWriter.h"
#include "WebApiAnswer.h"
#include "WebApiEnvelope.h"

namespace {

// Log texts of an operation that succeeds on the integer status 200.
struct StatusTexts {
    // This text and noAnswer are passed to WriteLog as the format without arguments, so neither
    // may contain a "%" specifier.
    const char* success;
    const char* otherStatus;  // %d: the status
    const char* undecodable;  // %s: the answer as received
    const char* noAnswer;
};

const StatusTexts kShowAllGroupTexts = {"获取分组信息通信成功", "获取分组信息失败，错误码:%d", "获取分组信息失败[%s]",
                                        "获取分组信息通信失败"};
const StatusTexts kGetEventNetbarTexts = {"获取异常网吧GID列表 成功", "获取异常网吧GID列表 错误码:%d",
                                          "获取异常网吧GID列表[%s]", "获取异常网吧GID列表 通信失败"};
const StatusTexts kSetUseLogTexts = {"上报网吧浏览历史记录 成功", "上报网吧浏览历史记录 错误码:%d",
                                     "上报网吧浏览历史记录[%s]", "上报网吧浏览历史记录 通信失败"};
const StatusTexts kGetUseLogTexts = {"获取网吧浏览历史记录 成功", "获取网吧浏览历史记录 错误码:%d",
                                     "获取网吧浏览历史记录[%s]", "获取网吧浏览历史记录 通信失败"};

bool AcceptStatus200(const WebApiAnswer& answer, const StatusTexts& texts)
{
    if (answer.IsNoAnswer()) {
        WriteLog(texts.noAnswer);
        return false;
    }
    // Must come before the status is compared: Status gives -1 for a missing status, which would
    // otherwise be logged as if the service had sent it. The answer is logged in its received
    // form, not decrypted.
    if (!answer.HasIntStatus()) {
        WriteLog(texts.undecodable, answer.Received().c_str());
        return false;
    }
    if (answer.Status() != WebApiOk) {
        WriteLog(texts.otherStatus, answer.Status());
        return false;
    }
    WriteLog(texts.success);
    return true;
}

// The member's int when it is one.
bool ReadInt(const rapidjson::Value* object, const char* name, int& value)
{
    // Leaves value untouched when the member is no int, so callers set their default first.
    if (!IsJsonInt(object, name))
        return false;
    value = FindJsonMember(object, name)->GetInt();
    return true;
}

} // namespace

bool CWebApiClient::GetLogNum(int& num)
{
    num = 0;
    WebApiAnswer answer(PostToWebService("clientapi/log/num", TokenRequest()));
    if (answer.IsNoAnswer()) {
        WriteLog("获取问题网吧总数 通信失败");
        return false;
    }
    // Needs both the status and the number: {"status":200,"data":{"num":7}} gives 7, while a "num"
    // sent as a string is a failure and leaves 0.
    if (answer.Status() == WebApiOk && ReadInt(answer.Member("data"), "num", num)) {
        WriteLog("获取问题网吧总数 成功[%d]", num);
        return true;
    }
    WriteLog("获取问题网吧总数 失败[%s]", answer.ForLog().c_str());
    return false;
}

bool CWebApiClient::GetEventNum(int& all, int& red)
{
    all = 0;
    red = 0;
    WebApiAnswer answer(PostToWebService("clientapi/geteventnum", TokenRequest()));
    if (answer.IsNoAnswer()) {
        WriteLog("获取待处理网吧信息 通信失败");
        return false;
    }
    const rapidjson::Value* data = answer.Member("data");
    // Only an array is turned down as data. Unlike in GetLogNum, a missing count is no failure:
    // {"status":200,"data":{"all":5}} gives all 5, red 0 and true.
    if (answer.Status() != WebApiOk || (data && data->IsArray())) {
        WriteLog("获取待处理网吧信息 失败[%s]", answer.ForLog().c_str());
        return false;
    }
    ReadInt(data, "all", all);
    ReadInt(data, "red", red);
    WriteLog("获取待处理网吧信息 成功[all:%d,red:%d]", all, red);
    return true;
}

int CWebApiClient::CheckWebToken()
{
    WebApiAnswer answer(PostToWebService("clientapi/checkwebtoken", TokenRequest()));
    if (answer.IsNoAnswer()) {
        WriteLog("检查webToken 通信失败");
        return 0;
    }
    if (!answer.IsObject()) {
        WriteLog("检查webToken 失败[%s]", answer.ForLog().c_str());
        return 0;
    }
    // An object without an integer status yields -1 here, which keeps it apart from the 0 of a
    // failed round trip; neither says that the token was rejected, as 403 does.
    int status = answer.Status();
    if (status == WebApiTokenInvalid)
        WriteLog("webToken 失效");
    return status;
}

bool CWebApiClient::ShowAllGroup(std::string& answerText)
{
    WebApiAnswer answer(PostToWebService("clientapi/showallgroup", TokenRequest()));
    if (!AcceptStatus200(answer, kShowAllGroupTexts))
        return false;
    // The whole decrypted JSON text, not just its data. On failure the caller's string keeps its
    // old content, whereas GetEventNetbar clears it at the start.
    answerText = answer.Decrypted();
    return true;
}

bool CWebApiClient::GetEventNetbar(std::string& answerText)
{
    answerText.clear();
    WebApiAnswer answer(PostToWebService("clientapi/geteventnetbar", TokenRequest()));
    if (!AcceptStatus200(answer, kGetEventNetbarTexts))
        return false;
    answerText = answer.Decrypted();
    return true;
}

bool CWebApiClient::SetUseLog(const std::string& gidList)
{
    // Add converts the list from ANSI to UTF-8, so gidList must be passed as ANSI text.
    std::string request = WebApiRequest().Add("web_token", m_webToken).Add("gid_list", gidList).Json();
    return AcceptStatus200(WebApiAnswer(PostToWebService("clientapi/setuselog", request)), kSetUseLogTexts);
}

bool CWebApiClient::GetUseLog(std::string& gidList)
{
    gidList.clear();
    WebApiAnswer answer(PostToWebService("clientapi/getuselog", TokenRequest()));
    if (!AcceptStatus200(answer, kGetUseLogTexts))
        return false;
    // Success rests on the status alone; the list itself is not checked.
    gidList = GetJsonString(answer.Member("data"), "gid_list");
    return true;
}

bool CWebApiClient::GetUpdateInfo(std::string& download, std::string& fileMd5, std::string& version,
                                  std::string& msg, int& force)
{
    // On failure these three come back empty, but msg and force keep the caller's values, so go by
    // the result before using them.
    download.clear();
    fileMd5.clear();
    version.clear();
    WebApiAnswer answer(PostToWebService("clientapi/update", TokenRequest()));
    if (answer.IsNoAnswer()) {
        WriteLog("获取升级信息 通信失败");
        return false;
    }
    const rapidjson::Value* data = answer.Member("data");
    if (answer.Status() != WebApiOk || !data) {
        WriteLog("获取升级信息[%s]", answer.Received().c_str());
        return false;
    }
    // Only the message is converted to ANSI; the other texts stay as the JSON holds them.
    msg = AnsiFromUtf8(GetJsonString(data, "msg"));
    fileMd5 = GetJsonString(data, "file_md5");
    version = GetJsonString(data, "version");
    download = GetJsonString(data, "download");
    force = GetJsonInt(*data, "force");
    WriteLog("获取升级信息 成功");
    return true;
}

bool CWebApiClient::Logout()
{
    WebApiAnswer answer(PostToWebService("clientapi/logout", TokenRequest()));
    if (answer.IsNoAnswer()) {
        WriteLog("Tarvo控制台登出 通信失败");
        return false;
    }
    if (!answer.IsObject()) {
        WriteLog("Tarvo控制台登出失败[%s]", answer.Received().c_str());
        return false;
    }
    // An object without an integer status also ends here and is logged as -1. The stored token
    // stays as it is whatever the outcome.
    if (answer.Status() != WebApiOk) {
        WriteLog("Tarvo控制台登出 错误码:%d", answer.Status());
        return false;
    }
    WriteLog("Tarvo控制台登出 成功");
    return true;
}
