/*
 * Starts remote control at a page's request and answers with the outcome. A server request picks a
 * launcher by name and ties its failure text to the loading window opened for that launch. A
 * client request either starts a TightVNC viewer or opens a session and asks for the client
 * through the main window. Server launches and TightVNC client launches queue a usage record here,
 * with the time elapsed since Handle() began.
 */
#include "RemoteCommandHandlers.h"

#include "DlgMain.h"
#include "JsonAccess.h"
#include "KQVncAssembly3389.h"
#include "KQVncAssemblyTightVnc.h"
#include "NamedObject.h"
#include "PageCommandAnswers.h"
#include "PageCommandRequest.h"
#include "RemoteToolType.h"
#include "RemoteUsageReport.h"
#include "SystemInfo.h"

namespace {

const char kFailed[] = "操作失败";

// A launch's failure text goes to its own loading window.
class CServerLoadingFailure : public ILaunchFailureView {
public:
    CServerLoadingFailure(DlgMain& dlg, uint64_t loading) : m_dlg(dlg), m_loading(loading) {}
    void ShowFailure(const std::string& text) override { m_dlg.FailServerLoading(m_loading, text); }

private:
    DlgMain& m_dlg;
    uint64_t m_loading;
};

// The "logoData" of the page: its netbar name and info text.
void ReadLogo(const rapidjson::Value* logo, std::string& netbarName, std::string& info)
{
    netbarName = GetJsonString(logo, "netBarName");
    info = GetJsonString(logo, "info");
}

}  // namespace

CKQJ2CHandleVnc::CKQJ2CHandleVnc()
{
    // FindLauncher() compares these names with the page's "remote_type" exactly, case included.
    m_launchers.push_back(MakeNamed<CKQVncAssemblyTightVnc, CKQVncAssemblyBase>("TightVnc"));
    m_launchers.push_back(MakeNamed<CKQVncAssembly3389, CKQVncAssemblyBase>("3389"));
}

CKQJ2CHandleVnc::~CKQJ2CHandleVnc() = default;

// The list keeps ownership of the launcher returned; null means no launcher has that name.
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
    // If a check fails, nothing is launched and no loading window is shown. The usage record still
    // goes out with an empty gid, and as copyMode stays false, so does the failure answer.
    if (IsJsonString(param, "gid") && IsJsonInt(param, "type") && IsJsonString(param, "remote_type")) {
        // Read here alone, for the loading window, the launcher and the record alike: 1 means copy,
        // any other value starts a viewer.
        copyMode = GetJsonInt(*param, "copy") == 1;
        const uint64_t loading = dlg->ShowServerLoading(copyMode);
        gid = GetJsonString(param, "gid");
        if (CKQVncAssemblyBase* launcher = FindLauncher(GetJsonString(param, "remote_type"))) {
            // The view lives on the stack and ends with this block, so Launch() must not keep a
            // reference to it after returning.
            CServerLoadingFailure failureView(*dlg, loading);
            launched = launcher->Launch(request, copyMode, failureView);
        }
        if (launched) {
            dlg->ConfirmServerLoading(loading);
        }
    }
    std::string netbarName;
    std::string info;
    ReadLogo(FindJsonMember(param, "logoData"), netbarName, info);
    // Queued before the copy mode return, so copies and failed launches are recorded too.
    QueueRemoteUsage(*dlg,
                     ServerLaunchUsage(request, gid, launched, copyMode, dlg->GetEnvironment().TickMs() - start));
    if (copyMode) {
        return std::string();
    }
    // The suffix lands behind the info text: a failed launch with info "A" shows "A 操作失败".
    return RemoteAnswer(launched, gid, netbarName, info, launched ? "" : kFailed);
}

std::string CKQJ2CHandleClientRemote::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    const uint64_t start = dlg->GetEnvironment().TickMs();
    const rapidjson::Value* param = RequestParam(request);
    if (!param) {
        return std::string();
    }
    // The page's text names the tool in the session and its record, whatever type it goes as.
    const std::string toolName = GetJsonString(param, "remote_type");
    const RemoteToolType toolType = ClientToolTypeOf(toolName);
    const std::string gid = GetJsonString(param, "gid");
    // Both are checked before anything starts, so a request lacking either has no effect and gets
    // no answer.
    if (!IsJsonString(param, "ip") || !IsJsonString(param, "server_code")) {
        return std::string();
    }
    const std::string ip = GetJsonString(param, "ip");
    const std::string mac = GetJsonString(param, "mac");
    const std::string pcname = GetJsonString(param, "pcname");
    const bool viewOnly = GetJsonInt(*param, "viewonly") == 1;
    // Stays true on the path through RequestClientRemote(), which yields no result here; that
    // answer then says the request was passed on, not that a tool is running.
    bool launched = true;
    if (toolType == RemoteToolTightVnc) {
        launched = dlg->LaunchTightVncViewer(ip, gid, viewOnly);
        const uint64_t elapsed = dlg->GetEnvironment().TickMs() - start;
        // This record's boot id is that of the client machine's MAC, as the page gave it.
        QueueRemoteUsage(*dlg, ClientLaunchUsage(gid, mac, pcname, toolName, launched, elapsed), GetBootId("", mac));
    } else {
        // The session is begun before the request for the client goes out.
        dlg->BeginRemoteSession(gid, ip, mac, toolName, pcname);
        dlg->RequestClientRemote(ip, GetJsonString(param, "server_code"), toolType);
    }
    const rapidjson::Value* logo = FindJsonMember(param, "logoData");
    // Without a logo the page gets no answer, though the launch or request has already been made.
    if (!logo || logo->IsNull()) {
        return std::string();
    }
    std::string netbarName;
    std::string info;
    ReadLogo(logo, netbarName, info);
    // The suffix here is the machine's name, whether or not the launch worked: info "A" and pcname
    // "PC7" give "A PC7".
    return RemoteAnswer(launched, gid, netbarName, info, pcname);
}
