/*
 * Gathers what is known about one remote launch into a RemoteUsage and hands it to the host as
 * record text. The two builders describe the launch itself; account and version stay open until
 * QueueRemoteUsage adds them, so a record is complete only after passing through it.
 */
#include "RemoteUsageReport.h"

#include "ConsoleVersion.h"
#include "JsonAccess.h"
#include "KQVncAssemblyBase.h"

RemoteUsage ServerLaunchUsage(const rapidjson::Document& request, const std::string& gid, bool launched,
                              bool copyOnly, uint64_t elapsedMs)
{
    RemoteUsage usage;
    usage.gid = gid;
    usage.terminal = kServerTerminal;
    usage.durationMs = elapsedMs;
    usage.started = launched;
    usage.copyOnly = copyOnly;
    // Without "param" these three fields keep their initial values, and the launch still gets its
    // record.
    if (const rapidjson::Value* param = RequestParam(request)) {
        usage.pcName = GetJsonString(*param, "pcname");
        usage.remoteType = GetJsonString(*param, "remote_type");
        usage.serverCode = GetJsonString(*param, "server_code");
    }
    return usage;
}

RemoteUsage ClientLaunchUsage(const std::string& gid, const std::string& mac, const std::string& pcName,
                              const std::string& remoteType, bool launched, uint64_t elapsedMs)
{
    RemoteUsage usage;
    usage.gid = gid;
    usage.mac = mac;
    usage.pcName = pcName;
    usage.terminal = kClientTerminal;
    usage.remoteType = remoteType;
    usage.durationMs = elapsedMs;
    usage.started = launched;
    return usage;
}

// usage is a copy, so completing it leaves the caller's record as it was.
void QueueRemoteUsage(IRemoteLaunchHost& host, RemoteUsage usage, const std::string& bootId)
{
    usage.account = host.GetAccount();
    usage.version = kConsoleVersion;
    host.QueueStatistics(RemoteUsageRecord(usage, bootId));
}

void QueueRemoteUsage(IRemoteLaunchHost& host, RemoteUsage usage)
{
    QueueRemoteUsage(host, std::move(usage), ConsoleBootId(CurrentConsoleIdentity(false).mac));
}
