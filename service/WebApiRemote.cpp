#include "WebApiClient.h"

#include "Crypto.h"
#include "JsonAccess.h"
#include "LogWriter.h"
#include "RemoteCode.h"
#include "Settings.h"
#include "WebApiAnswer.h"
#include "WebApiEnvelope.h"

namespace {

const char kServerRemoteFailed[] = "获取服务器远程码失败";

// The decrypted "remote" text of a 200 answer into remote; false when the answer holds no such
// string (an undecryptable one still counts, and decrypts to "").
bool SealedRemoteOf(const WebApiAnswer& answer, std::string& remote)
{
    remote.clear();
    const rapidjson::Value* data = answer.Member("data");
    if (answer.Status() != WebApiOk || !IsJsonString(data, "remote"))
        return false;
    remote = AesDecrypt(GetJsonString(data, "remote"), GetSharedKey());
    return true;
}

// One code of the remote object into id and password; both are emptied when it is unusable.
bool ReadRemoteCode(const std::string& remote, int kind, std::string& id, std::string& password,
                    std::string& relayHost)
{
    ParseRemoteCode(remote, id, kind, password, relayHost);
    if (!id.empty() && !password.empty())
        return true;
    id.clear();
    password.clear();
    return false;
}

} // namespace

std::string CWebApiClient::GetServerRemote(const std::string& gid, const std::string& serverCode, std::string& id,
                                           std::string& password, std::string& relayHost)
{
    id.clear();
    password.clear();
    relayHost.clear();
    std::string request =
        WebApiRequest().Add("web_token", m_webToken).Add("gid", gid).Add("server_code", serverCode).Json();
    WebApiAnswer answer(PostToWebService("clientapi/server/remote", request));
    if (answer.IsNoAnswer()) {
        WriteLog("获取服务器远程码通信失败");
        return kServerRemoteFailed;
    }
    if (answer.Status() == WebApiRefused) {
        std::string info = AnsiFromUtf8(answer.StringMember("info"));
        std::string error = info.empty() ? kServerRemoteFailed : info;
        WriteLog("获取服务器远程码失败[%s]", error.c_str());
        return error;
    }
    std::string remote;
    if (SealedRemoteOf(answer, remote) && ReadRemoteCode(remote, RemoteCodeTightVnc, id, password, relayHost)) {
        WriteLog("获取服务器远程码通信成功");
        return "";
    }
    WriteLog("获取服务器远程码失败[%s]", answer.ForLog().c_str());
    return kServerRemoteFailed;
}

void CWebApiClient::GetClientRemote(const std::string& gid, const std::string& mac, std::string& id,
                                    std::string& password)
{
    std::string request = WebApiRequest().Add("web_token", m_webToken).Add("gid", gid).Add("mac", mac).Json();
    WebApiAnswer answer(PostToWebService("clientapi/client/remote", request));
    if (answer.IsNoAnswer()) {
        WriteLog("获取服务器远程码通信失败");
        return;
    }
    // Once the answer holds a "remote" text, whatever it decrypts to replaces id and password.
    std::string remote;
    if (SealedRemoteOf(answer, remote)) {
        std::string relayHost;
        if (ReadRemoteCode(remote, RemoteCodeTeamViewer, id, password, relayHost)) {
            WriteLog("获取服务器TV远程码通信成功");
            return;
        }
        if (ReadRemoteCode(remote, RemoteCodeXt800, id, password, relayHost)) {
            WriteLog("获取服务器XT远程码通信成功");
            return;
        }
    }
    WriteLog("获取客户端远程码 失败");
}

bool CWebApiClient::GetRemoteCode(const std::string& gid, const std::string& clientIp, const std::string& webToken,
                                  std::string& remoteCode)
{
    remoteCode.clear();
    std::string request =
        WebApiRequest().Add("gid", gid).Add("web_token", webToken).Add("client_ip", clientIp).Json();
    WebApiAnswer answer(PostToWebService("clientapi/client/getremotecode", request));
    if (answer.IsNoAnswer()) {
        WriteLog("获取客户机[%s]远程吗 通信失败", clientIp.c_str());
        return false;
    }
    const rapidjson::Value* info = answer.Member("info");
    if (answer.Status() == WebApiOk && info && !info->IsNull()) {
        remoteCode = GetJsonString(*info, "remote_code");
        WriteLog("获取客户机[%s]远程吗 成功", clientIp.c_str());
        return true;
    }
    // The decrypted answer without its code, not the received text: that one opens with the shared key.
    WriteLog("获取客户机[%s]远程吗[%s]", clientIp.c_str(), answer.ForLog().c_str());
    return false;
}
