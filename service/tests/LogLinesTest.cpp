#include <fstream>
#include <functional>
#include <sstream>

#include "Crypto.h"
#include "LogWriter.h"
#include "Settings.h"
#include "StandInService.h"
#include "WebApiClient.h"

namespace {

std::string WholeLog()
{
    std::ifstream in(CLogWriter::Instance().CurrentPath(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// An answer as the operations that log it still encrypted hold it: the Base64 of the envelope
// with the URL-safe characters mapped back and without padding.
std::string StillEncrypted(const std::string& plainUtf8)
{
    std::string text = AesEncrypt(plainUtf8, GetSharedKey());
    ToUrlSafeBase64(text);
    FromUrlSafeBase64(text);
    return text;
}

std::string Plain(const std::string& json)
{
    std::string literal = "\"";
    for (char c : json)
        literal += c == '"' ? std::string("\\\"") : std::string(1, c);
    return PlainAnswer(literal + "\"");
}

using Call = std::function<void(CWebApiClient&)>;

struct LogLineCase {
    const char* path;
    std::string answer;
    Call call;
    std::string line; // the whole text of the line the call writes (GBK)
};

const std::string kEmptyBody = BodyAnswer(R"("")");
const std::string kHtml = BodyAnswer(R"("<html><body>502 Bad Gateway</body></html>")");
// Decodable, but without an integer status.
const std::string kStringStatus = R"({"status":"200"})";

const Call kLogNum = [](CWebApiClient& c) { int n; c.GetLogNum(n); };
const Call kEventNum = [](CWebApiClient& c) { int a, r; c.GetEventNum(a, r); };
const Call kCheckToken = [](CWebApiClient& c) { c.CheckWebToken(); };
const Call kAllGroups = [](CWebApiClient& c) { std::string a; c.ShowAllGroup(a); };
const Call kEventNetbars = [](CWebApiClient& c) { std::string a; c.GetEventNetbar(a); };
const Call kSaveHistory = [](CWebApiClient& c) { c.SetUseLog("1001-1002"); };
const Call kLoadHistory = [](CWebApiClient& c) { std::string g; c.GetUseLog(g); };
const Call kUpdateInfo = [](CWebApiClient& c) {
    std::string d, m, v, msg;
    int force;
    c.GetUpdateInfo(d, m, v, msg, force);
};
const Call kLogout = [](CWebApiClient& c) { c.Logout(); };
const Call kServerRemote = [](CWebApiClient& c) {
    std::string id, password, relay;
    c.GetServerRemote("1001", "SC-01", id, password, relay);
};
const Call kClientRemote = [](CWebApiClient& c) {
    std::string id, password;
    c.GetClientRemote("1001", "00-11-22-33-44-55", id, password);
};
const Call kClientCode = [](CWebApiClient&) {
    std::string code;
    CWebApiClient::GetRemoteCode("1001", "192.168.1.20", "ArgumentToken01", code);
};
const Call kScanSignIn = [](CWebApiClient& c) { std::string e; c.CheckScanToken("UcToken01", e); };
const Call kAskCode = [](CWebApiClient& c) { std::string e; c.SendConfirmLoginCode("13800000000", e); };
const Call kSignIn = [](CWebApiClient& c) { std::string e; c.SingleLogin("13800000000", "LogLinePass1", e); };
const Call kCodeSignIn = [](CWebApiClient& c) {
    std::string e;
    c.ConfirmLogin("13800000000", "LogLinePass1", "864209", e);
};

// One block per operation that succeeds on status 200 and logs the received text otherwise.
std::vector<LogLineCase> StatusOperation(const char* path, const Call& call, const std::string& success,
                                         const std::string& otherStatus, const std::string& undecodable,
                                         const std::string& noAnswer)
{
    return {
        {path, JsonAnswer(R"({"status":200,"data":{}})"), call, success},
        {path, JsonAnswer(R"({"status":404})"), call, otherStatus},
        {path, Plain(kStringStatus), call, undecodable + "[" + StillEncrypted(kStringStatus) + "]"},
        {path, kEmptyBody, call, noAnswer},
        {path, kHtml, call, noAnswer},
    };
}

std::vector<LogLineCase> AllCases()
{
    std::vector<LogLineCase> cases = {
        // Counters and the token check log the decrypted answer.
        {"clientapi/log/num", JsonAnswer(R"({"status":200,"data":{"num":7}})"), kLogNum, "获取问题网吧总数 成功[7]"},
        {"clientapi/log/num", JsonAnswer(R"({"status":500,"data":{"num":7}})"), kLogNum,
         R"(获取问题网吧总数 失败[{"status":500,"data":{"num":7}}])"},
        {"clientapi/log/num", Plain("not json"), kLogNum, "获取问题网吧总数 失败[<8 bytes, no JSON>]"},
        {"clientapi/log/num", kEmptyBody, kLogNum, "获取问题网吧总数 通信失败"},
        {"clientapi/geteventnum", JsonAnswer(R"({"status":200,"data":{"all":3,"red":1}})"), kEventNum,
         "获取待处理网吧信息 成功[all:3,red:1]"},
        {"clientapi/geteventnum", JsonAnswer(R"({"status":401})"), kEventNum, R"(获取待处理网吧信息 失败[{"status":401}])"},
        {"clientapi/geteventnum", kHtml, kEventNum, "获取待处理网吧信息 通信失败"},
        {"clientapi/checkwebtoken", JsonAnswer(R"({"status":403})"), kCheckToken, "webToken 失效"},
        {"clientapi/checkwebtoken", Plain("[]"), kCheckToken, "检查webToken 失败[[]]"},
        {"clientapi/checkwebtoken", kEmptyBody, kCheckToken, "检查webToken 通信失败"},

        // The update and the logout log the received text.
        {"clientapi/update", JsonAnswer(R"({"status":200,"data":{"version":"2.1.9.0"}})"), kUpdateInfo,
         "获取升级信息 成功"},
        {"clientapi/update", Plain(R"({"status":201,"data":{}})"), kUpdateInfo,
         "获取升级信息[" + StillEncrypted(R"({"status":201,"data":{}})") + "]"},
        {"clientapi/update", Plain(R"({"status":200})"), kUpdateInfo,
         "获取升级信息[" + StillEncrypted(R"({"status":200})") + "]"},
        {"clientapi/update", kEmptyBody, kUpdateInfo, "获取升级信息 通信失败"},
        {"clientapi/logout", JsonAnswer(R"({"status":200})"), kLogout, "Tarvo控制台登出 成功"},
        {"clientapi/logout", JsonAnswer(R"({"status":401})"), kLogout, "Tarvo控制台登出 错误码:401"},
        {"clientapi/logout", JsonAnswer(R"({})"), kLogout, "Tarvo控制台登出 错误码:-1"},
        {"clientapi/logout", Plain("[]"), kLogout, "Tarvo控制台登出失败[" + StillEncrypted("[]") + "]"},
        {"clientapi/logout", kHtml, kLogout, "Tarvo控制台登出 通信失败"},

        // Remote codes: the decrypted answer without its codes, never the received text.
        {"clientapi/server/remote", SealedRemoteAnswer(R"({"TightVnc":"SrvMach01#SrvPass"})"), kServerRemote,
         "获取服务器远程码通信成功"},
        {"clientapi/server/remote", JsonAnswer(u8R"({"status":400,"info":"服务器不在线"})"), kServerRemote,
         "获取服务器远程码失败[服务器不在线]"},
        {"clientapi/server/remote", JsonAnswer(R"({"status":400})"), kServerRemote,
         "获取服务器远程码失败[获取服务器远程码失败]"},
        {"clientapi/server/remote", SealedRemoteAnswer(R"({"1":"XtTool01#XtPw01"})"), kServerRemote,
         R"(获取服务器远程码失败[{"status":200,"data":{}}])"},
        {"clientapi/server/remote", kEmptyBody, kServerRemote, "获取服务器远程码通信失败"},
        {"clientapi/client/remote", SealedRemoteAnswer(R"({"1":"XtTool01#XtPw01","2":"TvTool02#TvPw02"})"),
         kClientRemote, "获取服务器TV远程码通信成功"},
        {"clientapi/client/remote", SealedRemoteAnswer(R"({"1":"XtTool01#XtPw01"})"), kClientRemote,
         "获取服务器XT远程码通信成功"},
        {"clientapi/client/remote", JsonAnswer(R"({"status":403})"), kClientRemote, "获取客户端远程码 失败"},
        {"clientapi/client/remote", kHtml, kClientRemote, "获取服务器远程码通信失败"},
        {"clientapi/client/getremotecode", JsonAnswer(R"({"status":200,"info":{"remote_code":"CliMach01#CliPw"}})"),
         kClientCode, "获取客户机[192.168.1.20]远程吗 成功"},
        {"clientapi/client/getremotecode", JsonAnswer(R"({"status":401,"info":{"remote_code":"CliMach01#CliPw"}})"),
         kClientCode, R"(获取客户机[192.168.1.20]远程吗[{"status":401,"info":{}}])"},
        {"clientapi/client/getremotecode", kEmptyBody, kClientCode, "获取客户机[192.168.1.20]远程吗 通信失败"},

        // Sign-in: the decrypted answer without its token, only on the roads that carry none.
        {"clientapi/scan/check/token", JsonAnswer(R"({"status":408,"data":{"web_token":"ScanRefused01"}})"),
         kScanSignIn, R"(微信登陆 {"status":408,"data":{}})"},
        {"clientapi/scan/check/token", JsonAnswer(R"({"status":200})"), kScanSignIn, R"(微信登陆 {"status":200})"},
        {"clientapi/scan/check/token", Plain("garbage"), kScanSignIn, "微信登陆 <7 bytes, no JSON>"},
        {"clientapi/scan/check/token", kHtml, kScanSignIn, "微信登录 失败,服务器返回错误数据"},
        {"clientapi/scan/check/token", kEmptyBody, kScanSignIn, "微信登录 通信失败"},
        {"clientapi/sendconfirmlogincode", JsonAnswer(R"({"status":200})"), kAskCode, "获取验证码 成功"},
        {"clientapi/sendconfirmlogincode", JsonAnswer(R"({"status":500})"), kAskCode, "获取验证码 失败[500]"},
        {"clientapi/sendconfirmlogincode", Plain("garbage"), kAskCode, "GetVerificationCode <7 bytes, no JSON>"},
        {"clientapi/sendconfirmlogincode", kHtml, kAskCode, "获取验证码 失败,服务器返回错误数据"},
        {"clientapi/sendconfirmlogincode", kEmptyBody, kAskCode, "获取验证码 通信失败"},
        {"clientapi/singlelogin", JsonAnswer(R"({"status":405,"info":"code"})"), kSignIn,
         R"(Login {"status":405,"info":"code"})"},
        {"clientapi/singlelogin", kHtml, kSignIn, "登录 失败,服务器返回错误数据"},
        {"clientapi/singlelogin", kEmptyBody, kSignIn, "登录 通信失败"},
        {"clientapi/confirmlogin", JsonAnswer(R"({"status":200,"data":{}})"), kCodeSignIn,
         R"(Login {"status":200,"data":{}})"},
        {"clientapi/confirmlogin", kEmptyBody, kCodeSignIn, "登录 通信失败"},
        // Successful sign-ins last: they replace the fixture's token.
        {"clientapi/scan/check/token", JsonAnswer(R"({"status":200,"data":{"web_token":"ScanToken0001"}})"),
         kScanSignIn, "微信登录 成功"},
        {"clientapi/singlelogin", JsonAnswer(R"({"status":200,"data":{"web_token":"LoginToken0001"}})"), kSignIn,
         "登录 成功"},
        {"clientapi/confirmlogin", JsonAnswer(R"({"status":200,"data":{"web_token":"ConfirmToken01"}})"),
         kCodeSignIn, "登录 成功"},
    };
    // The group, abnormal-netbar and history operations share one shape.
    for (const auto& block : {
             StatusOperation("clientapi/showallgroup", kAllGroups, "获取分组信息通信成功", "获取分组信息失败，错误码:404",
                             "获取分组信息失败", "获取分组信息通信失败"),
             StatusOperation("clientapi/geteventnetbar", kEventNetbars, "获取异常网吧GID列表 成功",
                             "获取异常网吧GID列表 错误码:404", "获取异常网吧GID列表", "获取异常网吧GID列表 通信失败"),
             StatusOperation("clientapi/setuselog", kSaveHistory, "上报网吧浏览历史记录 成功",
                             "上报网吧浏览历史记录 错误码:404", "上报网吧浏览历史记录", "上报网吧浏览历史记录 通信失败"),
             StatusOperation("clientapi/getuselog", kLoadHistory, "获取网吧浏览历史记录 成功",
                             "获取网吧浏览历史记录 错误码:404", "获取网吧浏览历史记录", "获取网吧浏览历史记录 通信失败"),
         })
        cases.insert(cases.begin(), block.begin(), block.end());
    return cases;
}

} // namespace

class LogLinesTest : public StandInTest {};

TEST_F(LogLinesTest, EachOutcomeOfEachOperationWritesItsLine)
{
    for (const LogLineCase& c : AllCases()) {
        SCOPED_TRACE(std::string(c.path) + " answered " + c.answer.substr(0, 200));
        ScriptAnswer(c.path, c.answer);
        const size_t before = WholeLog().size();
        c.call(GetWebApiClient());
        const std::string written = WholeLog().substr(before);
        // A whole line: after the line's header, up to its end.
        EXPECT_NE(std::string::npos, written.find("  " + c.line + "\n")) << "wrote:\n" << written;
    }
}
