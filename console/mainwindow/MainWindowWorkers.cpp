#include "MainWindowWorkers.h"

#include "LogWriter.h"
#include "MainWindowRecords.h"
#include "OwnedMessage.h"
#include "WebApiClient.h"
#include "WindowMessages.h"

namespace {

const char kRestartWord[] = "force_restart";

class CWebApiAdapter : public IMainWindowWebApi {
public:
    explicit CWebApiAdapter(CWebApiClient& client) : m_client(client) {}
    bool GetEventNetbar(std::string& answer) override { return m_client.GetEventNetbar(answer); }
    bool ShowAllGroup(std::string& answer) override { return m_client.ShowAllGroup(answer); }
    bool GetLogNum(int& num) override { return m_client.GetLogNum(num); }
    bool GetEventNum(int& all, int& red) override { return m_client.GetEventNum(all, red); }
    int CheckWebToken() override { return m_client.CheckWebToken(); }

private:
    CWebApiClient& m_client;
};

}  // namespace

IMainWindowWebApi& MainWindowWebApi(CWebApiClient& client)
{
    static CWebApiAdapter adapter(client);
    return adapter;
}

CKeepAliveRule::Step CKeepAliveRule::AfterCheck(int status)
{
    Step step;
    if (status == WebApiOk) {
        m_failures = 0;
    } else if (status == WebApiTokenInvalid || ++m_failures >= kFailuresBeforeRestart) {
        step.restart = true;
    }
    step.reportHistory = ++m_checkCount % kChecksPerHistoryReport == 0;
    return step;
}

CMainWindowWorkers::CMainWindowWorkers(IMainWindowEnvironment& environment, IMainWindowWebApi& webApi, HWND window)
    : m_environment(environment), m_webApi(webApi), m_window(window)
{
}

bool CMainWindowWorkers::Retry(const std::function<bool()>& call, bool sleepAfterLastFailure)
{
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (call()) {
            return true;
        }
        if (attempt < kAttempts || sleepAfterLastFailure) {
            m_environment.SleepMs(kRetryGapMs);
        }
    }
    return false;
}

void CMainWindowWorkers::RefreshData()
{
    std::string abnormal;
    bool abnormalChanged = false;
    if (Retry([&] { return m_webApi.GetEventNetbar(abnormal); }, false) && abnormal != m_lastAbnormalText) {
        abnormalChanged = true;
        m_lastAbnormalText = abnormal;
        PostOwnedCopy(m_window, WM_MAIN_ABNORMAL_NETBARS, 0, abnormal);
    }
    std::string groups;
    if (!Retry([&] { return m_webApi.ShowAllGroup(groups); }, true)) {
        // A failed fetch keeps the list that is shown: a new abnormal list marks the last groups.
        groups = m_lastGroupText;
    }
    if (abnormalChanged || (!groups.empty() && groups != m_lastGroupText)) {
        // A new abnormal list rebuilds the list with its marks even when the groups are the same.
        m_lastGroupText = groups;
        PostOwnedCopy(m_window, WM_MAIN_GROUPS_LOADED, 0, groups);
    } else {
        PostMessageW(m_window, WM_MAIN_GROUPS_LOADED, 0, 0);
    }
    RefreshPendingNum();
}

bool CMainWindowWorkers::RefreshPendingNum()
{
    // Each caller fills its own record: the page command's thread and the refresh worker may
    // both be here at once.
    PendingCounts counts;
    const bool logOk = Retry([&] { return m_webApi.GetLogNum(counts.num); }, false);
    const bool eventsOk = Retry([&] { return m_webApi.GetEventNum(counts.all, counts.red); }, false);
    if (logOk && eventsOk) {
        PostOwnedCopy(m_window, WM_MAIN_PENDING_COUNTS, 0, counts);
    }
    return false;
}

void CMainWindowWorkers::RequestPendingNumRefresh()
{
    constexpr int kOneMoreOwed = 2;
    int runs = m_pendingNumRuns.load();
    do {
        if (runs == kOneMoreOwed) {
            return;
        }
    } while (!m_pendingNumRuns.compare_exchange_weak(runs, runs + 1));
    if (runs > 0) {
        return;  // the thread under way runs once more
    }
    if (!m_environment.StartDetached("RefreshPendingNum", [this] { RefreshPendingNumWhileAsked(); })) {
        m_pendingNumRuns = 0;
    }
}

void CMainWindowWorkers::RefreshPendingNumWhileAsked()
{
    do {
        RefreshPendingNum();
    } while (m_pendingNumRuns.fetch_sub(1) > 1);
}

void CMainWindowWorkers::DailyRestart()
{
    m_environment.SleepMs(kDailyRestartMs);
    WriteLog("[TesselMgr]连续运行达到24小时，强制退出!");
    Restart();
}

void CMainWindowWorkers::TokenKeepAlive()
{
    CKeepAliveRule rule;
    for (;;) {
        m_environment.SleepMs(kKeepAliveGapMs);
        const CKeepAliveRule::Step step = rule.AfterCheck(m_webApi.CheckWebToken());
        if (step.restart) {
            Restart();
            return;
        }
        if (step.reportHistory) {
            PostMessageW(m_window, WM_MAIN_REPORT_HISTORY, 0, 0);
        }
    }
}

void CMainWindowWorkers::Restart()
{
    // A new console that fails to start is only logged; this one closes all the same.
    m_environment.StartOwnExecutable(kRestartWord);
    PostMessageA(m_window, WM_CLOSE, 0, 0);
}
