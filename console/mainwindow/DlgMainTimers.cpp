// The main window's timers: the rest of the start, the pending gate session, the search.
#include "DlgMain.h"

#include "ConsoleVersion.h"
#include "CriticalSectionLock.h"
#include "NetbarServerList.h"
#include "QuitEventWatcher.h"
#include "RemoteUsageReport.h"
#include "SelfUpdate.h"
#include "Statistics.h"

namespace {

constexpr DWORD kStartSettleMs = 20;

}  // namespace

void DlgMain::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kStartTimer:
        OnStartTimer();
        break;
    case kRemoteSessionTimer:
        OnRemoteSessionTimer();
        break;
    case kSearchIdleTimer:
        SearchIdleCheck();
        break;
    default:
        break;
    }
}

void DlgMain::StartWorkers(const std::vector<std::pair<const char*, void (DlgMain::*)()>>& workers)
{
    for (const auto& worker : workers) {
        // Copied out because the thread may run after the caller's temporary list is gone.
        auto body = worker.second;
        m_environment.StartDetached(worker.first, [this, body] { (this->*body)(); });
    }
}

void DlgMain::OnStartTimer()
{
    // Killed first, so the rest of the start runs once.
    KillTimer(m_hWnd, kStartTimer);
    // The tab and the client area are read here, on the window's thread, and left in members for
    // OpenDashboardThread. Both must be set before that thread starts.
    m_openerShowsDashboard = CurrentTab() == 0;
    GetClientRect(m_hWnd, &m_openerArea);
    StartWorkers({{"OpenDashboardThread", &DlgMain::OpenDashboardThread}});
    Sleep(kStartSettleMs);
    // Topmost only while starting.
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The handler is set before the receiver starts, so that the first packet already finds it.
    m_gateClient.SetHandler(this);
    StartGateReceiver();
    // The cast gives null when the control is missing or of another class, so users of these list
    // pointers check them first.
    m_historyList = dynamic_cast<NetbarServerList*>(m_pm.FindControl(L"historyList"));
    if (m_historyList) {
        m_historyList->SetOwner(this);
        m_historyList->SetKind(NetbarServerList::kHistoryList);
    }
    m_searchList = dynamic_cast<NetbarServerList*>(m_pm.FindControl(L"searchList"));
    if (m_searchList) {
        m_searchList->SetOwner(this);
        m_searchList->SetKind(NetbarServerList::kSearchList);
    }
    m_searchEdit = m_pm.FindControl(L"edtSearch");
    // Without an event (it could not be created) there is nothing to wait for.
    StartQuitEventWatcher(m_hQuitEvent, m_hWnd);
    StartJsCommandThread();
    StartWorkers({{"StatisticsSenderThread", &DlgMain::StatisticsSenderThread}});
    m_environment.StartDetached("ActivityReportThread", ActivityReportLoop);
    m_environment.StartDetached("VersionReportThread", VersionReportLoop);
    StartWorkers({{"UpdateThread", &DlgMain::UpdateThread}});
}

// Gives up a gate session that got no result in time. The timer keeps firing until the session is
// gone, reported elsewhere, or older than the timeout; at exactly the timeout it still waits.
void DlgMain::OnRemoteSessionTimer()
{
    RemoteUsage usage;
    {
        CLock hold(m_sessionLock);
        if (m_remoteSession.startTime == 0) {
            KillTimer(m_hWnd, kRemoteSessionTimer);
            return;
        }
        // On the tick count: a wall clock set back or forward neither holds the report back nor
        // brings it early.
        if (m_environment.TickMs() - m_remoteSession.startTick <= kRemoteSessionTimeoutMs) {
            return;
        }
        KillTimer(m_hWnd, kRemoteSessionTimer);
        // Taken and cleared under the lock, so a launch thread ending now cannot report the same
        // session again. Null keeps the session's own tool name, and false reports the launch as
        // not started.
        usage = TakeSessionUsage(nullptr, false);
    }
    // Queued after the lock is released, from the copy taken under it.
    QueueRemoteUsage(*this, usage);
}

void DlgMain::StatisticsSenderThread() { m_statQueue.RunSender(); }

void DlgMain::UpdateThread() { SelfUpdateThread(m_hWnd, kConsoleVersion); }

