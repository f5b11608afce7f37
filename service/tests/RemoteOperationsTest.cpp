#include "StandInService.h"
#include "WebApiClient.h"

namespace {

struct RemoteCase {
    std::string answer;
    std::string expected;
};

const std::string kEmptyBody = BodyAnswer(R"("")");

} // namespace

class RemoteOperationsTest : public StandInTest {};

TEST_F(RemoteOperationsTest, ServerRemoteGivesTheTightVncCodeOrAnErrorText)
{
    const RemoteCase cases[] = {
        {SealedRemoteAnswer(R"({"TightVnc":"SrvMach01#Srv#Pass","RemoteServerIP":"relay.test"})"),
         "[] SrvMach01|Srv#Pass|relay.test"},
        {SealedRemoteAnswer(R"({"TightVnc":"SrvMach01#SrvPass"})"), "[] SrvMach01|SrvPass|"},
        {SealedRemoteAnswer(R"({"1":"x","RemoteServerIP":"relay.test"})"), "[获取服务器远程码失败] ||relay.test"},
        {SealedRemoteAnswer(R"({"TightVnc":"SrvMach01#"})"), "[获取服务器远程码失败] ||"},
        {JsonAnswer(u8R"({"status":400,"info":"服务器不在线"})"), "[服务器不在线] ||"},
        {JsonAnswer(R"({"status":400,"info":""})"), "[获取服务器远程码失败] ||"},
        {JsonAnswer(R"({"status":200,"data":{"remote":"not enciphered"}})"), "[获取服务器远程码失败] ||"},
        {JsonAnswer(R"({"status":200,"data":{}})"), "[获取服务器远程码失败] ||"},
        {JsonAnswer(R"({"status":500,"info":"x"})"), "[获取服务器远程码失败] ||"},
        {PlainAnswer(R"("[]")"), "[获取服务器远程码失败] ||"},
        {kEmptyBody, "[获取服务器远程码失败] ||"},
    };
    for (const RemoteCase& c : cases) {
        ScriptAnswer("clientapi/server/remote", c.answer);
        std::string id = "i", password = "p", relay = "r";
        std::string error = GetWebApiClient().GetServerRemote("1001", "SC-01", id, password, relay);
        EXPECT_EQ(c.expected, "[" + error + "] " + id + "|" + password + "|" + relay) << c.answer;
        EXPECT_EQ(R"({"web_token":"FixtureWebToken7","gid":"1001","server_code":"SC-01"})",
                  OnlyRequest("clientapi/server/remote"));
    }
}

TEST_F(RemoteOperationsTest, ClientRemotePrefersTheTeamViewerCode)
{
    const RemoteCase cases[] = {
        {SealedRemoteAnswer(R"({"1":"XtTool01#XtPw01","2":"TvTool02#TvPw02"})"), "TvTool02|TvPw02"},
        {SealedRemoteAnswer(R"({"1":"XtTool01#XtPw01","2":"TvTool02"})"), "XtTool01|XtPw01"},
        {SealedRemoteAnswer(R"({"1":"XtTool01#XtPw01"})"), "XtTool01|XtPw01"},
        {SealedRemoteAnswer(R"({"TightVnc":"a#b"})"), "|"},
        // A "remote" text that decrypts to nothing still replaces what the caller held.
        {JsonAnswer(R"({"status":200,"data":{"remote":"not enciphered"}})"), "|"},
        {JsonAnswer(R"({"status":200,"data":{"remote":""}})"), "|"},
        {JsonAnswer(R"({"status":200,"data":{"remote":7}})"), "kept id|kept password"},
        {JsonAnswer(R"({"status":200,"data":{}})"), "kept id|kept password"},
        {JsonAnswer(R"({"status":403,"data":{}})"), "kept id|kept password"},
        {kEmptyBody, "kept id|kept password"},
    };
    for (const RemoteCase& c : cases) {
        ScriptAnswer("clientapi/client/remote", c.answer);
        std::string id = "kept id", password = "kept password";
        GetWebApiClient().GetClientRemote("1001", "00-11-22-33-44-55", id, password);
        EXPECT_EQ(c.expected, id + "|" + password) << c.answer;
        EXPECT_EQ(R"({"web_token":"FixtureWebToken7","gid":"1001","mac":"00-11-22-33-44-55"})",
                  OnlyRequest("clientapi/client/remote"));
    }
}

TEST_F(RemoteOperationsTest, ClientTightVncCodeComesFromInfoWithTheGivenToken)
{
    const RemoteCase cases[] = {
        {JsonAnswer(R"({"status":200,"info":{"remote_code":"CliMach01#Cli#Pw"}})"), "true CliMach01#Cli#Pw"},
        {JsonAnswer(R"({"status":200,"info":{},"data":{"remote_code":"x#y"}})"), "true "},
        {JsonAnswer(R"({"status":200,"data":{"remote_code":"x#y"}})"), "false "},
        {JsonAnswer(R"({"status":200,"info":null})"), "false "},
        {JsonAnswer(R"({"status":401,"info":{"remote_code":"CliMach01#CliPw"}})"), "false "},
        {kEmptyBody, "false "},
    };
    for (const RemoteCase& c : cases) {
        ScriptAnswer("clientapi/client/getremotecode", c.answer);
        std::string code = "old";
        bool ok = CWebApiClient::GetRemoteCode("1001", "192.168.1.20", "ArgumentToken01", code);
        EXPECT_EQ(c.expected, YesNo(ok) + " " + code) << c.answer;
        EXPECT_EQ(R"({"gid":"1001","web_token":"ArgumentToken01","client_ip":"192.168.1.20"})",
                  OnlyRequest("clientapi/client/getremotecode"));
    }
}
