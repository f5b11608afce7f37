#pragma once
// The "tarvo_remote" usage records of remote launches, queued through the main window.
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "RemoteLaunchHost.h"
#include "Statistics.h"

// The record of one launch to a netbar server: terminal 1, gid as the command kept it, and from
// its "param" the pcname, the remote type and the server code; operation 0 when copyOnly (the code
// was only copied).
RemoteUsage ServerLaunchUsage(const rapidjson::Document& request, const std::string& gid, bool launched,
                              bool copyOnly, uint64_t elapsedMs);
// The record of one remote session to a netbar client machine: terminal 2.
RemoteUsage ClientLaunchUsage(const std::string& gid, const std::string& mac, const std::string& pcName,
                              const std::string& remoteType, bool launched, uint64_t elapsedMs);
// Completes usage with the host's account and this console's version, and queues it under bootId.
void QueueRemoteUsage(IRemoteLaunchHost& host, RemoteUsage usage, const std::string& bootId);
// The same under this console's boot id.
void QueueRemoteUsage(IRemoteLaunchHost& host, RemoteUsage usage);
