#pragma once
// The main window's long-running work off its thread: the refresh of the abnormal netbars, the
// group list and the pending counters, the daily restart and the web-token keep-alive. Results
// reach the window only as posted heap copies that the window owns from then on.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "MainWindowEnvironment.h"

class CWebApiClient;

// The web-service operations the workers call.
class IMainWindowWebApi {
public:
    virtual bool GetEventNetbar(std::string& answer) = 0;
    virtual bool ShowAllGroup(std::string& answer) = 0;
    virtual bool GetLogNum(int& num) = 0;
    virtual bool GetEventNum(int& all, int& red) = 0;
    // 200 valid, 403 rejected, anything else a failure.
    virtual int CheckWebToken() = 0;

protected:
    ~IMainWindowWebApi() = default;
};

// The process's web-service client behind that interface.
IMainWindowWebApi& MainWindowWebApi(CWebApiClient& client);

// The keep-alive's rule, one check at a time.
class CKeepAliveRule {
public:
    static constexpr int kFailuresBeforeRestart = 3;
    static constexpr int kChecksPerHistoryReport = 10;

    struct Step {
        bool restart = false;
        bool reportHistory = false;
    };
    Step AfterCheck(int status);

private:
    int m_checkCount = 1;  // the first report follows the 9th check
    int m_failures = 0;
};

class CMainWindowWorkers {
public:
    static constexpr uint32_t kDailyRestartMs = 86400000;
    static constexpr uint32_t kKeepAliveGapMs = 120000;
    static constexpr uint32_t kRetryGapMs = 2000;
    static constexpr int kAttempts = 3;

    CMainWindowWorkers(IMainWindowEnvironment& environment, IMainWindowWebApi& webApi, HWND window);

    // Refresh worker: the abnormal netbars, the group list, then the counters.
    void RefreshData();
    // Posts the counters only when both calls succeeded. Any thread; always false.
    bool RefreshPendingNum();
    // RefreshPendingNum on a thread of its own. A call while one runs makes one more run after it
    // (any number of such calls make that one), so counters that changed during a fetch still
    // reach the window. Any thread.
    void RequestPendingNumRefresh();
    // Once, after 24 hours.
    void DailyRestart();
    // Until a restart.
    void TokenKeepAlive();

private:
    bool Retry(const std::function<bool()>& call, bool sleepAfterLastFailure);
    void RefreshPendingNumWhileAsked();
    void Restart();

    IMainWindowEnvironment& m_environment;
    IMainWindowWebApi& m_webApi;
    HWND m_window;
    // The last texts posted; only the refresh worker reads and writes them.
    std::string m_lastAbnormalText;
    std::string m_lastGroupText;
    // Counter refreshes asked of the thread of RequestPendingNumRefresh: 0 none runs, 1 one runs,
    // 2 one more is owed after it.
    std::atomic<int> m_pendingNumRuns{0};
};
