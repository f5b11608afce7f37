// The browsing history (kept, shown, reported, loaded), the netbar lookups and renaming, and the
// first-run tutorial.
#include "DlgMain.h"

#include <algorithm>

#include "ConsoleWindowNames.h"
#include "CriticalSectionLock.h"
#include "DlgTutorial.h"
#include "NetbarHistory.h"
#include "NetbarServerList.h"
#include "OwnedMessage.h"
#include "Registry.h"
#include "SettingsNames.h"
#include "TextConvert.h"
#include "WebApiClient.h"
#include "WindowMessages.h"

namespace {

constexpr DWORD kTutorialStyle = 0x96C80000;
constexpr int kHistoryPage = 1;

}  // namespace

void DlgMain::ShowTutorialOnFirstRun()
{
    DWORD firstRun = 1;
    ReadRegDword(kSettingsStoreKey, kFirstRunValue, &firstRun);
    if (firstRun != 1) {
        return;
    }
    const DWORD shown = 0;
    WriteRegDword(kSettingsStoreKey, kFirstRunValue, &shown);
    DlgTutorial tutorial;
    tutorial.Create(nullptr, kConsoleTitle, kTutorialStyle, 0, 0, 0, 0, 0);
    m_tutorial = &tutorial;
    tutorial.ShowModal();
    m_tutorial = nullptr;
}

NetbarInfo DlgMain::FindNetbarByGid(const std::wstring& gid) const
{
    const NetbarInfo* netbar = FindNetbar(m_groups, gid).netbar;
    return netbar ? *netbar : NetbarInfo();
}

bool DlgMain::LookupNetbarState(const std::wstring& gid, uint8_t& statusOk, uint8_t& online)
{
    CLock hold(m_abnormalLock);
    const NetbarInfo* netbar = FindNetbar(m_groups, gid).netbar;
    if (!netbar) {
        return false;
    }
    statusOk = netbar->statusOk;
    online = netbar->online;
    return true;
}

void DlgMain::NavigateNewNetbar(const std::string& newName, const std::string& gid)
{
    if (newName.empty() || gid.empty()) {
        return;
    }
    NetbarInfo record;
    record.groupId = AnsiToWideString(gid);
    record.name = AnsiToWideString(newName);
    SendLentPointer(m_hWnd, WM_MAIN_RENAME_NETBAR, 0, &record);
}

void DlgMain::RenameNetbar(const NetbarInfo& record)
{
    // One netbar however many groups list it. A function entry's gid is its counter text, which a
    // page may name too: it is never renamed.
    const std::wstring& gid = record.groupId;
    auto rename = [&](NetbarInfo& n) {
        if (!n.IsFunctionEntry() && n.gid == gid) {
            n.name = record.name;
        }
    };
    std::for_each(m_history.begin(), m_history.end(), rename);
    for (NetbarGroupInfo& group : m_groups) {
        std::for_each(group.netbars.begin(), group.netbars.end(), rename);
    }
    // The groups are where a group's rows come from when it unfolds; the rows shown now follow.
    for (NetbarServerList* list : {m_allList, m_historyList}) {
        if (list) {
            list->RenameNetbar(gid, record.name);
        }
    }
}

void DlgMain::AddHistory(const std::string& gid)
{
    NetbarInfo netbar = FindNetbarByGid(AnsiToWideString(gid));
    if (netbar.gid.empty()) {
        return;
    }
    auto visited =
        std::find_if(m_history.begin(), m_history.end(), [&](const NetbarInfo& n) { return n.gid == netbar.gid; });
    if (visited != m_history.end()) {
        visited->visitNumber = static_cast<int64_t>(NextNetbarSequence());
    } else {
        netbar.visitNumber = static_cast<int64_t>(NextNetbarSequence());
        m_history.push_back(netbar);
    }
    if (CurrentTab() == kHistoryPage && m_historyList) {
        m_historyList->SortRows();
    }
}

void DlgMain::ShowHistoryList()
{
    std::sort(m_history.begin(), m_history.end(), VisitedBefore);
    if (!m_historyList) {
        return;
    }
    m_historyList->RemoveAll();
    for (NetbarInfo& entry : m_history) {
        LookupNetbarState(entry.gid, entry.statusOk, entry.online);
        m_historyList->AddNetbar(entry, nullptr, NetbarServerList::kInsertAtTop);
    }
    if (m_history.empty()) {
        return;
    }
    std::string latest;
    WideToAnsi(m_history.back().gid, latest);
    OpenSingleBarPage(std::string(), latest);
    m_historyList->Search(latest);
}

void DlgMain::ReportHistory()
{
    const std::string text = HistoryReportText(m_history);
    if (text.empty() || text == m_lastReportedHistory) {
        return;
    }
    // A failed report keeps the text remembered: the same text is not sent again.
    m_lastReportedHistory = text;
    // Counted, not flagged: an earlier report that ends first must not let the sign-out overtake
    // this one.
    ++m_reportingHistory;
    m_environment.StartDetached("ReportHistoryThread", [this, text] { ReportHistoryThread(text); });
}

void DlgMain::ReportHistoryThread(const std::string& text)
{
    m_webApi->SetUseLog(text);
    --m_reportingHistory;
}

void DlgMain::StartLoadHistory()
{
    m_environment.StartDetached("LoadHistoryThread", [this] { LoadHistoryThread(); });
}

void DlgMain::LoadHistoryThread()
{
    std::string text;
    if (!m_webApi->GetUseLog(text)) {
        return;
    }
    for (const std::string& gid : SplitHistoryText(text)) {
        SendLentPointer(m_hWnd, WM_MAIN_ADD_HISTORY, 0, gid.c_str());
    }
}
