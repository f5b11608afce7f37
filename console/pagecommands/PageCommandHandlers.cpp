/*
 * Carries out page commands by reading the request's members and calling the main window or the
 * system information functions. Of the handlers written here, only the system information request
 * and a statistics record that could not be queued send an answer. CreatePageCommandHandlers()
 * ties every handler, the two remote control ones included, to the name a page calls it by.
 */
#include "PageCommandHandlers.h"

#include "ConsoleVersion.h"
#include "DlgMain.h"
#include "JsonAccess.h"
#include "KQVncAssemblyBase.h"
#include "NamedObject.h"
#include "OwnedMessage.h"
#include "PageCommandAnswers.h"
#include "PageCommandRequest.h"
#include "PageStatisticsRecord.h"
#include "RemoteCommandHandlers.h"
#include "StartupContext.h"
#include "SystemInfo.h"
#include "WindowMessages.h"

namespace {

template <typename Handler>
std::unique_ptr<CKQJ2CHandleBase> Named(const char* name)
{
    return MakeNamed<Handler, CKQJ2CHandleBase>(name);
}

}  // namespace

std::string CKQJ2CNavigationNewNetbar::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    if (const rapidjson::Value* param = RequestParam(request)) {
        dlg->NavigateNewNetbar(GetJsonString(param, "netBarName"), GetJsonString(param, "gid"));
    }
    return std::string();
}

std::string CKQJ2CGotoSingleNetbar::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    const rapidjson::Value* param = RequestParam(request);
    const std::string gid = GetJsonString(param, "gid");
    const std::string serverCode = GetJsonString(param, "server_code");
    // An empty server_code skips only the list message; the page is opened and the refresh event
    // set either way.
    if (!serverCode.empty()) {
        // Sent: the list keeps the gid during the call.
        SendLentPointer(dlg->GetOwnerWindow(), WM_MAIN_LIST_MODE, 0, gid.c_str());
    }
    dlg->OpenSingleBarPage(serverCode, gid);
    SetEvent(dlg->GetRefreshEvent());
    return std::string();
}

std::string CKQJ2CHandlePerformanceData::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    const rapidjson::Value* param = RequestParam(request);
    if (!param) {
        return std::string();
    }
    const std::string serverCode = GetJsonString(param, "server_code");
    const rapidjson::Value* flag = FindJsonMember(param, "flag");
    // Only a JSON true switches viewing on. A missing flag, the number 1 or the string "true"
    // switches it off.
    const bool on = flag && flag->IsTrue();
    if (on) {
        // Switching on sends the token before viewing is marked; switching off sends none.
        dlg->SendPerformanceToken(serverCode);
    }
    dlg->SetPerformanceViewing(serverCode, on);
    return std::string();
}

std::string CKQJ2CRequestSysInfo::Handle(const rapidjson::Document& request, DlgMain*)
{
    std::string ip;
    std::string mac;
    // The call yields both values, but the answer carries the MAC alone.
    GetLocalIpMac(ip, mac);
    return SysInfoAnswer(GetOsName(), mac, kConsoleVersion, GetPcName(), GetJsonString(request, "taskId"));
}

std::string CKQJ2CDataStatistics::Handle(const rapidjson::Document& request, DlgMain* dlg)
{
    std::string record;
    // "param" is read as one string here, not as an object. The && keeps a malformed record from
    // the queue and leaves it unanswered; the failure answer is for a valid record that was not
    // queued.
    if (PageStatisticsRecord(GetJsonString(request, "param"), record) && !dlg->QueuePageStatistics(record)) {
        return FailedAnswer(GetJsonString(request, "taskId"));
    }
    return std::string();
}

std::string KQJ2CRefreshPendingNum::Handle(const rapidjson::Document&, DlgMain* dlg)
{
    dlg->StartPendingNumRefresh();
    return std::string();
}

// The first matching name wins, so a second handler under a name already listed would never be
// reached.
std::vector<std::unique_ptr<CKQJ2CHandleBase>> CreatePageCommandHandlers()
{
    std::vector<std::unique_ptr<CKQJ2CHandleBase>> handlers;
    handlers.push_back(Named<CKQJ2CHandleVnc>("callkqvnc"));
    handlers.push_back(Named<CKQJ2CNavigationNewNetbar>("NavigationNewNetbar"));
    handlers.push_back(Named<CKQJ2CGotoSingleNetbar>("GotoSingleNetbar"));
    handlers.push_back(Named<CKQJ2CHandlePerformanceData>("NotifyPerformanceData"));
    handlers.push_back(Named<CKQJ2CHandleClientRemote>("callclientkqvnc"));
    handlers.push_back(Named<CKQJ2CRequestSysInfo>("RequestSysInfo"));
    handlers.push_back(Named<CKQJ2CDataStatistics>("DataStatistics"));
    handlers.push_back(Named<KQJ2CRefreshPendingNum>("RefreshPendingNum"));
    return handlers;
}
