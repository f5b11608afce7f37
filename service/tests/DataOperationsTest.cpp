#include <functional>

#include "StandInService.h"
#include "WebApiClient.h"

namespace {

using Operation = std::function<std::string(CWebApiClient&)>;

struct OperationCase {
    const char* path;
    std::string answer;   // what the stand-in sends
    Operation call;       // runs the operation and describes its result and outputs
    std::string expected; // that description
};

const std::string kTokenOnly = R"({"web_token":"FixtureWebToken7"})";

std::string LogNum(CWebApiClient& client)
{
    int num = -5;
    bool ok = client.GetLogNum(num);
    return YesNo(ok) + " num=" + std::to_string(num);
}

std::string EventNum(CWebApiClient& client)
{
    int all = -5, red = -5;
    bool ok = client.GetEventNum(all, red);
    return YesNo(ok) + " all=" + std::to_string(all) + " red=" + std::to_string(red);
}

std::string CheckToken(CWebApiClient& client)
{
    return std::to_string(client.CheckWebToken());
}

std::string AllGroups(CWebApiClient& client)
{
    std::string answer = "caller's text";
    bool ok = client.ShowAllGroup(answer);
    return YesNo(ok) + " " + answer;
}

std::string EventNetbars(CWebApiClient& client)
{
    std::string answer = "caller's text";
    bool ok = client.GetEventNetbar(answer);
    return YesNo(ok) + " [" + answer + "]";
}

std::string SaveHistory(CWebApiClient& client)
{
    return YesNo(client.SetUseLog("1001-1002-1003"));
}

std::string LoadHistory(CWebApiClient& client)
{
    std::string gids = "old";
    bool ok = client.GetUseLog(gids);
    return YesNo(ok) + " [" + gids + "]";
}

std::string UpdateInfo(CWebApiClient& client)
{
    std::string download = "d", md5 = "m", version = "v", msg = "msg";
    int force = -5;
    bool ok = client.GetUpdateInfo(download, md5, version, msg, force);
    return YesNo(ok) + " " + download + "|" + md5 + "|" + version + "|" + msg + "|" + std::to_string(force);
}

std::string LogOut(CWebApiClient& client)
{
    return YesNo(client.Logout());
}

void RunCases(const std::vector<OperationCase>& cases, const std::string& expectedRequest)
{
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " answered " + c.answer);
        ScriptAnswer(c.path, c.answer);
        EXPECT_EQ(c.expected, c.call(GetWebApiClient()));
        EXPECT_EQ(expectedRequest, OnlyRequest(c.path));
    }
}

const std::string kEmptyBody = BodyAnswer(R"("")");
const std::string kHtml = BodyAnswer(R"("<html><body>502 Bad Gateway</body></html>")");

} // namespace

class DataOperationsTest : public StandInTest {};

TEST_F(DataOperationsTest, TokenOnlyOperationsSendTheStoredTokenAndJudgeTheirAnswers)
{
    RunCases({
        {"clientapi/log/num", JsonAnswer(R"({"status":200,"data":{"num":7}})"), LogNum, "true num=7"},
        {"clientapi/log/num", JsonAnswer(R"({"status":200,"data":{"num":-1}})"), LogNum, "true num=-1"},
        {"clientapi/log/num", JsonAnswer(R"({"status":200,"data":{"num":"7"}})"), LogNum, "false num=0"},
        {"clientapi/log/num", JsonAnswer(R"({"status":200,"data":{}})"), LogNum, "false num=0"},
        {"clientapi/log/num", JsonAnswer(R"({"status":200})"), LogNum, "false num=0"},
        {"clientapi/log/num", JsonAnswer(R"({"status":500,"data":{"num":7}})"), LogNum, "false num=0"},
        {"clientapi/log/num", kEmptyBody, LogNum, "false num=0"},
        {"clientapi/log/num", kHtml, LogNum, "false num=0"},

        {"clientapi/geteventnum", JsonAnswer(R"({"status":200,"data":{"all":3,"red":1}})"), EventNum,
         "true all=3 red=1"},
        {"clientapi/geteventnum", JsonAnswer(R"({"status":200,"data":{"all":3}})"), EventNum, "true all=3 red=0"},
        {"clientapi/geteventnum", JsonAnswer(R"({"status":200})"), EventNum, "true all=0 red=0"},
        {"clientapi/geteventnum", JsonAnswer(R"({"status":200,"data":[1,2]})"), EventNum, "false all=0 red=0"},
        {"clientapi/geteventnum", JsonAnswer(R"({"status":401,"data":{"all":3,"red":1}})"), EventNum,
         "false all=0 red=0"},
        {"clientapi/geteventnum", PlainAnswer(R"("null")"), EventNum, "false all=0 red=0"},

        {"clientapi/checkwebtoken", JsonAnswer(R"({"status":200})"), CheckToken, "200"},
        {"clientapi/checkwebtoken", JsonAnswer(R"({"status":403})"), CheckToken, "403"},
        {"clientapi/checkwebtoken", JsonAnswer(R"({"status":502})"), CheckToken, "502"},
        {"clientapi/checkwebtoken", JsonAnswer(R"({"info":"no status"})"), CheckToken, "-1"},
        {"clientapi/checkwebtoken", JsonAnswer(R"({"status":"200"})"), CheckToken, "-1"},
        {"clientapi/checkwebtoken", PlainAnswer(R"("[]")"), CheckToken, "0"},
        {"clientapi/checkwebtoken", BodyAnswer(R"("not an envelope")"), CheckToken, "0"},
        {"clientapi/checkwebtoken", kEmptyBody, CheckToken, "0"},
        {"clientapi/checkwebtoken", kHtml, CheckToken, "0"},

        {"clientapi/showallgroup", PlainAnswer(R"("{\"status\":200,\"data\":[{\"id\":\"g1\"}]}")"), AllGroups,
         R"(true {"status":200,"data":[{"id":"g1"}]})"},
        {"clientapi/showallgroup", JsonAnswer(R"({"status":404})"), AllGroups, "false caller's text"},
        {"clientapi/showallgroup", JsonAnswer(R"({"status":"200"})"), AllGroups, "false caller's text"},
        {"clientapi/showallgroup", kHtml, AllGroups, "false caller's text"},

        {"clientapi/geteventnetbar", PlainAnswer(R"("{\"status\":200,\"data\":[{\"gid\":\"1001\"}]}")"),
         EventNetbars, R"(true [{"status":200,"data":[{"gid":"1001"}]}])"},
        {"clientapi/geteventnetbar", JsonAnswer(R"({"status":500})"), EventNetbars, "false []"},
        {"clientapi/geteventnetbar", kEmptyBody, EventNetbars, "false []"},

        {"clientapi/getuselog", JsonAnswer(R"({"status":200,"data":{"gid_list":"1001-1002"}})"), LoadHistory,
         "true [1001-1002]"},
        {"clientapi/getuselog", JsonAnswer(R"({"status":200,"data":{"gid_list":12}})"), LoadHistory, "true []"},
        {"clientapi/getuselog", JsonAnswer(R"({"status":200})"), LoadHistory, "true []"},
        {"clientapi/getuselog", JsonAnswer(R"({"status":300,"data":{"gid_list":"1"}})"), LoadHistory, "false []"},

        {"clientapi/update",
         JsonAnswer(u8R"({"status":200,"data":{"msg":"修复问题","file_md5":"ab12","version":"2.1.9.0",)"
                    u8R"("download":"http://u.test/p.zip","force":1}})"),
         UpdateInfo, "true http://u.test/p.zip|ab12|2.1.9.0|修复问题|1"},
        {"clientapi/update", JsonAnswer(R"({"status":200,"data":{"version":"2.1.9.0"}})"), UpdateInfo,
         "true ||2.1.9.0||-1"},
        {"clientapi/update", JsonAnswer(R"({"status":200})"), UpdateInfo, "false |||msg|-5"},
        {"clientapi/update", JsonAnswer(R"({"status":201,"data":{"version":"2"}})"), UpdateInfo, "false |||msg|-5"},
        {"clientapi/update", kHtml, UpdateInfo, "false |||msg|-5"},

        {"clientapi/logout", JsonAnswer(R"({"status":200})"), LogOut, "true"},
        {"clientapi/logout", JsonAnswer(R"({"status":401})"), LogOut, "false"},
        {"clientapi/logout", JsonAnswer(R"({})"), LogOut, "false"},
        {"clientapi/logout", PlainAnswer(R"("garbage")"), LogOut, "false"},
    }, kTokenOnly);
}

TEST_F(DataOperationsTest, HistoryIsSentAsGiven)
{
    RunCases({
        {"clientapi/setuselog", JsonAnswer(R"({"status":200})"), SaveHistory, "true"},
        {"clientapi/setuselog", JsonAnswer(R"({"status":403})"), SaveHistory, "false"},
        {"clientapi/setuselog", JsonAnswer(R"({"info":"x"})"), SaveHistory, "false"},
        {"clientapi/setuselog", kEmptyBody, SaveHistory, "false"},
    }, R"({"web_token":"FixtureWebToken7","gid_list":"1001-1002-1003"})");
}
