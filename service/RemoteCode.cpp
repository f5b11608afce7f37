#include "RemoteCode.h"

#include <rapidjson/document.h>

#include "Crypto.h"
#include "JsonAccess.h"
#include "Settings.h"

namespace {

const char* MemberOfKind(int kind)
{
    switch (kind) {
    case RemoteCodeXt800:
        return "1";
    case RemoteCodeTeamViewer:
        return "2";
    case RemoteCodeTightVnc:
        return "TightVnc";
    default:
        return nullptr;
    }
}

} // namespace

void SplitRemoteCode(const std::string& code, std::string& id, std::string& password)
{
    id.clear();
    password.clear();
    size_t hash = code.find('#');
    if (hash == std::string::npos)
        return;
    id = code.substr(0, hash);
    password = code.substr(hash + 1);
}

void ParseRemoteCode(const std::string& remoteJson, std::string& id, int kind, std::string& password,
                     std::string& relayHost)
{
    id.clear();
    password.clear();
    relayHost.clear();
    rapidjson::Document remote;
    if (!ParseBoundedJson(remote, remoteJson.c_str()) || !remote.IsObject())
        return;
    relayHost = GetJsonString(remote, "RemoteServerIP");
    const char* name = MemberOfKind(kind);
    if (!name || !IsJsonString(&remote, name))
        return;
    std::string code = GetJsonString(remote, name);
    if (kind != RemoteCodeTightVnc)
        code = AesDecrypt(code, GetSharedKey());
    SplitRemoteCode(code, id, password);
}
