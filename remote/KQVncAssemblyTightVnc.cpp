#include "KQVncAssemblyTightVnc.h"

#include "JsonAccess.h"
#include "NetbarAgent.h"
#include "RemoteCodeFetch.h"
#include "RemoteToolCommand.h"
#include "StartupContext.h"

bool CKQVncAssemblyTightVnc::Launch(const rapidjson::Document& request, bool copyMode, ILaunchFailureView& failureView)
{
    std::string machineCode, password, relayHost;
    if (!FetchRemoteCode(request, copyMode, machineCode, password, relayHost, failureView))
        return false;
    if (copyMode)
        return true;
    const rapidjson::Value& param = *RequestParam(request);
    std::string gid = GetJsonString(param, "gid");
    std::string serverCode = GetJsonString(param, "server_code");
    std::string serverIp = GetJsonString(param, "server_ip");
    bool viewOnly = GetJsonInt(param, "viewonly") == 1;

    std::string arguments;
    bool built;
    if (SendNetbarServerCommand(serverIp, kServerAgentType, serverCode, gid)) {
        built = DirectViewerArguments(serverIp, password, arguments);
    } else {
        if (relayHost.empty())
            relayHost = GetRemoteServerIp();
        built = RelayViewerArguments(relayHost, password, machineCode, true, arguments);
    }
    if (!built)
        return false;
    if (viewOnly)
        arguments += " -viewonly=yes";
    return StartViewer(arguments, kMaxViewerArguments);
}
