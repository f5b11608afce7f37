#include "RemoteCommandHandlers.h"

#include "ConsoleVersion.h"
#include "DlgMain.h"
#include "JsonAccess.h"
#include "KQVncAssembly3389.h"
#include "KQVncAssemblyTightVnc.h"
#include "NamedObject.h"
#include "PageCommandAnswers.h"
#include "PageCommandRequest.h"
#include "RemoteUsageReport.h"
#include "SystemInfo.h"

namespace {

const char kFailed[] = "操作失败";
const int kClientTerminal = 2;

// The tools a page may name for a client machine, by the "type" the gate carries. Vorpa also
// stands for every name the console does not know.
struct ClientTool {
    const char* name;
    int type;
};
const ClientTool kClientTools[] = {{"TeamViewer", 2}, {"XT800", 1}, {"Vorpa", 3}, {"TightVnc", 4}};
const ClientTool& kDefaultClientTool = kClientTools[2];
const int kTightVncType = 4;

const ClientTool& ClientToolOf(const rapidjson::Value* param)
{
    if (IsStringMember(param, "remote_type")) {
        const std::string name = RequestText(param, "remote_type");
        for (const ClientTool& tool : kClientTools) {
            if (name == tool.name) {
                return tool;
            }
        }
    }
    return kDefaultClientTool;
}

// The "logoData" of the page: its netbar name and info text.
void ReadLogo(const rapidjson::Value* logo, std::string& netbarName, std::string& info)
{
    netbarName = RequestText(logo, "netBarName");
    info = RequestText(logo, "info");
}

}  // namespace

CKQJ2CHandleVnc::CKQJ2CHandleVnc()
{
    m_launchers.push_back(MakeNamed<CKQVncAssemblyTightVnc, CKQVncAssemblyBase>("TightVnc"));
    m_launchers.push_back(MakeNamed<CKQVncAssembly3389, CKQVncAssemblyBase>("3389"));
}

CKQJ2CHandleVnc::~CKQJ2CHandleVnc() = default;

CKQVncAssemblyBase* CKQJ2CHandleVnc::FindLauncher(const std::string& remoteType) const
{
    for (const auto& launcher : m_launchers) {
        if (launcher->GetName() == remoteType) {
            return launcher.get();
        }
    }
    return nullptr;
}

std::string CKQJ2CHandleVnc::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    const uint64_t start = dlg->GetEnvironment().TickMs();
    const rapidjson::Value* param = RequestParam(request);
    std::string gid;
    bool copyMode = false;
    bool launched = false;
    if (IsStringMember(param, "gid") && IsIntMember(param, "type") && IsStringMember(param, "remote_type")) {
        copyMode = GetJsonInt(*param, "copy") > 0;
        const uint64_t loading = dlg->ShowServerLoading(copyMode);
        gid = RequestText(param, "gid");
        if (CKQVncAssemblyBase* launcher = FindLauncher(RequestText(param, "remote_type"))) {
            launched = launcher->Launch(request);
        }
        if (launched) {
            dlg->ConfirmServerLoading(loading);
        }
    }
    std::string netbarName;
    std::string info;
    ReadLogo(FindRequestMember(param, "logoData"), netbarName, info);
    RemoteUsage usage = ServerLaunchUsage(request, gid, launched, dlg->GetEnvironment().TickMs() - start);
    usage.copyOnly = copyMode;
    QueueRemoteUsage(*dlg, usage);
    if (copyMode) {
        return std::string();
    }
    return RemoteAnswer(launched, gid, netbarName, info, launched ? "" : kFailed);
}

std::string CKQJ2CHandleClientRemote::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    const uint64_t start = dlg->GetEnvironment().TickMs();
    const rapidjson::Value* param = RequestParam(request);
    if (!param) {
        return std::string();
    }
    const ClientTool& tool = ClientToolOf(param);
    const std::string gid = RequestText(param, "gid");
    if (!IsStringMember(param, "ip") || !IsStringMember(param, "server_code")) {
        return std::string();
    }
    const std::string ip = RequestText(param, "ip");
    const std::string mac = RequestText(param, "mac");
    const std::string pcname = RequestText(param, "pcname");
    const bool viewOnly = GetJsonInt(*param, "viewonly") == 1;
    bool launched = true;
    if (tool.type == kTightVncType) {
        launched = dlg->LaunchTightVncViewer(ip, gid, viewOnly);
        RemoteUsage usage;
        usage.gid = gid;
        usage.mac = mac;
        usage.pcName = pcname;
        usage.account = dlg->GetAccount();
        usage.terminal = kClientTerminal;
        usage.remoteType = tool.name;
        usage.version = kConsoleVersion;
        usage.durationMs = dlg->GetEnvironment().TickMs() - start;
        usage.started = launched;
        dlg->QueueStatistics(RemoteUsageRecord(usage, GetBootId("", mac)));
    } else {
        // The session carries the tool's own name: the gate's answer is matched to it.
        dlg->BeginRemoteSession(gid, ip, mac, tool.name, pcname);
        dlg->RequestClientRemote(ip, RequestText(param, "server_code"), tool.type);
    }
    const rapidjson::Value* logo = FindRequestMember(param, "logoData");
    if (!logo || logo->IsNull()) {
        return std::string();
    }
    std::string netbarName;
    std::string info;
    ReadLogo(logo, netbarName, info);
    return RemoteAnswer(launched, gid, netbarName, info, pcname);
}
