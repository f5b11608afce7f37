#include "RemoteUsageReport.h"

#include "JsonAccess.h"
#include "KQVncAssemblyBase.h"

namespace {
const int kServerTerminal = 1;
}

RemoteUsage ServerLaunchUsage(const rapidjson::Document& request, const std::string& gid, bool launched,
                              uint64_t elapsedMs)
{
    RemoteUsage usage;
    usage.gid = gid;
    usage.terminal = kServerTerminal;
    usage.durationMs = elapsedMs;
    usage.started = launched;
    if (const rapidjson::Value* param = RequestParam(request)) {
        usage.pcName = GetJsonString(*param, "pcname");
        usage.remoteType = GetJsonString(*param, "remote_type");
        usage.serverCode = GetJsonString(*param, "server_code");
        usage.copyOnly = GetJsonInt(*param, "copy") > 0;
    }
    return usage;
}

void QueueRemoteUsage(IRemoteLaunchHost& host, RemoteUsage usage)
{
    const ConsoleIdentity identity = CurrentConsoleIdentity(false);
    usage.account = host.GetAccount();
    usage.version = identity.version;
    host.QueueStatistics(RemoteUsageRecord(usage, ConsoleBootId(identity.mac)));
}
