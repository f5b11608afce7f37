#pragma once
// The console's main window and the state of one signed-in run: the netbar lists with their
// groups, history and search, the statistics queue, the gate client, the loading window's handle,
// the remote-session record and the web token. Lives from sign-in to the end of the process.
// The gate client's sockets come first: winsock2.h must precede windows.h.
#include "TXLRequestGataServer.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleWindowNames.h"
#include "HandleGateServerBase.h"
#include "JsAsyncCall.h"
#include "LoadingWindowOwner.h"
#include "MainWindowEnvironment.h"
#include "MainWindowRecords.h"
#include "MainWindowWorkers.h"
#include "NetbarInfo.h"
#include "NetbarListOwner.h"
#include "PageCallQueue.h"
#include "RemoteLaunchHost.h"
#include "Statistics.h"
#include "StatisticsQueue.h"
#include "WindowBase.h"

class CKQJ2CHandleBase;
class CWebApiClient;
class DlgTutorial;
class DlgUserInfo;
class NetbarServerList;

class DlgMain : public IWindowBase,
                public CHandleGateServerBase,
                public INetbarListOwner,
                public IRemoteLaunchHost {
public:
    // Timers of the window.
    static constexpr UINT_PTR kStartTimer = 1;          // 20 ms, once: the rest of the start
    static constexpr UINT_PTR kRemoteSessionTimer = 2;  // 1000 ms while a gate session is pending
    static constexpr UINT_PTR kSearchIdleTimer = 3;     // 10 ms while a search is shown
    static constexpr uint64_t kRemoteSessionTimeoutMs = 20000;
    static constexpr uint64_t kRefreshGapMs = 4000;
    static constexpr int kNoSavedTab = -1;

    explicit DlgMain(IMainWindowEnvironment& environment = SystemMainWindowEnvironment());
    ~DlgMain() override;

    void Close(UINT code = IDOK) override;
    const wchar_t* GetWindowClassName() const override { return kMainWindowClass; }
    void Init() override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    const wchar_t* GetLayoutFile() const override { return L"main.xml"; }
    void Notify(UiLib::TNotifyUI& msg) override;
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

    std::string GetWebToken();
    // Posts the pending counters when both calls succeed; the refresh worker and page commands.
    bool RefreshPendingNum();
    // IRemoteLaunchHost: what the remote launches take from the main window.
    std::string GetAccount() const override { return m_account; }
    void SetTabFlags(int page);
    bool QueueStatistics(const std::string& record) override;
    // A record a page supplied ("DataStatistics"): page records give way to the console's own.
    bool QueuePageStatistics(const std::string& record);
    void OnTimer(UINT_PTR id);
    LRESULT ShowLoadingDlg(WPARAM wParam, LPARAM lParam);

    // Search and list updates.
    void SearchNetbars();
    void SearchIdleCheck();
    LRESULT OnGroupsLoaded(const std::string* text, bool& handled);
    void OnAbnormalNetbars(const std::string& text);
    void OnPendingCounts(const PendingCounts& counts);
    void OnGroupsReady();

    // Groups (the parsing of the service's list; the rest lands with the history and pages).
    void ParseGroups(const std::string& text);
    void ClearGroups();
    // A copy of the first netbar with that gid over all groups; a default record when none.
    NetbarInfo FindNetbarByGid(const std::wstring& gid) const;
    // The flags of the first netbar with that gid, under the abnormal lock; false when none.
    bool LookupNetbarState(const std::wstring& gid, uint8_t& statusOk, uint8_t& online);
    // A page renamed a netbar (any thread): the main thread renames its rows and records.
    void NavigateNewNetbar(const std::string& newName, const std::string& gid);
    const std::vector<NetbarInfo>& GetHistory() const { return m_history; }

    // INetbarListOwner: what the rows ask for.
    HWND GetOwnerWindow() const override { return m_hWnd; }
    void OpenPendingListPage() override;
    void OpenSingleBarPage(const std::string& serverCode, const std::string& gid) override;

    // CHandleGateServerBase: the gate handler's operations.
    bool OnTick() override;
    bool OnPerformanceData(const char* fragment) override;
    bool OnHolePunch(const unsigned char* payload) override;
    bool OnPerformancePacket(const UdpPacket* packet) override;
    bool OnIgnoredPacket(const UdpPacket* packet) override;
    bool OnForwardedMessage(const UdpPacket* packet) override;
    void OnGateAddress(const std::string& address) override;

    // Performance viewing and the client remote launches the page asks for.
    void SetPerformanceViewing(const std::string& serverCode, bool on);
    bool LaunchTightVncViewer(const std::string& clientIp, const std::string& gid, bool viewOnly);
    void BeginRemoteSession(const std::string& gid, const std::string& clientIp, const std::string& mac,
                            const std::string& toolName, const std::string& pcname);
    void RequestClientRemote(const std::string& clientIp, const std::string& serverCode, int toolType);

    // Page commands (JS command thread). Takes the front page call off the queue and carries it
    // out; false when the queue was empty or the window is closing.
    bool RunNextPageCall();
    // Lets no page command or remote launch thread begin and waits a bounded time for those under
    // way (main thread; the exit calls it before it ends the remote tools they may start).
    void EndPageCalls();
    IMainWindowEnvironment& GetEnvironment() { return m_environment; }
    // Opens the loading window in server mode and gives it 500 ms to stand; the result names it
    // for ConfirmServerLoading.
    uint64_t ShowServerLoading(bool copyMode);
    // Tells that loading window the launch succeeded, or shows it the failure text, as soon as it
    // stands; nothing when it has gone.
    void ConfirmServerLoading(uint64_t loading);
    void FailServerLoading(uint64_t loading, const std::string& text);
    void SendPerformanceToken(const std::string& serverCode);
    // Fetches the pending counters on a thread of its own; a call while that fetch runs makes one
    // more fetch after it.
    void StartPendingNumRefresh();

    // Set by the entry point before the window is created.
    std::string m_account;
    HANDLE m_hQuitEvent = nullptr;  // lent; null when the event could not be created
    std::atomic<int> m_reportingHistory{0};  // history reports in flight

    // What the tests and the gate handler read.
    const std::vector<NetbarGroupInfo>& GetGroups() const override { return m_groups; }
    int GetSavedTab() const { return m_savedTab; }
    HWND GetLoadingWindow();  // any thread
    bool IsRemoteBusy() const { return m_remoteBusy; }
    HANDLE GetRefreshEvent() const { return m_hRefreshEvent; }
    RemoteSession GetRemoteSession();
    void SetRemoteSession(const RemoteSession& session);
    std::vector<std::string> GetAbnormalGids();
    std::deque<std::string> GetQueuedStatistics() { return m_statQueue.Entries(); }

private:
    // Message table rows.
    void MoveBy(LPARAM lParam);
    void ShowDashboardAndRefresh();
    void ShowAboutDlg(bool& handled);
    void ShowFeedBackDlg(bool& handled);
    // One about, one feedback and one remote-assistance dialog stand at a time: a request while
    // its loop runs brings it forward rather than running another loop inside that one.
    struct SmallDialogSlot {
        bool running = false;
        HWND window = nullptr;
    };
    template <typename Dialog>
    void ShowSmallDialog(SmallDialogSlot& slot);
    // What a WM_MAIN_SHOW_LOADING asked for, kept until its window opens: the message's mode and
    // copy flag, a copy of the gate request it lent, and the owner's request it carries (0: none).
    struct LoadingWindowRequest {
        WPARAM mode = 0;
        LPARAM copyFlag = 0;
        std::optional<std::string> gateRequest;
        uint64_t served = 0;
    };
    void RunLoadingWindow(const LoadingWindowRequest& request);
    void PushJsCall(WPARAM browserId, LPARAM calls);
    // A call past the queue's bound: a FrameCommand is answered as failed, anything else dropped.
    void AnswerRefusedCall(const JsAsyncCall& call);
    void DispatchPageCall(int browserId, const std::vector<VARIANT>& args);
    void RunFrameCommand(int browserId, const std::wstring& json);
    void SendPageAnswer(int browserId, const std::string& answer);

    // Notifications.
    void OnRefreshClicked();
    void OnHistoryTabClicked();
    void OnListTabClicked();
    void ShowAccountPopup(UiLib::CControlUI* button);
    void SelectTab(int page);
    int CurrentTab() const;
    UiLib::CControlUI* SearchEdit() const;

    // The last pending counts on the function entries of "allList".
    void ShowPendingCounts();

    // Timers.
    void OnStartTimer();
    void OnRemoteSessionTimer();
    void StartWorkers(const std::vector<std::pair<const char*, void (DlgMain::*)()>>& workers);

    // Work that the browser, workers, page commands, gate handler and remote launches bring.
    void DailyRestartThread();
    void TokenKeepAliveThread();
    void RefreshThread();
    void OpenDashboardThread();
    void StartJsCommandThread();
    bool RunNextPageCall(CPageCallQueue& queue);
    void StatisticsSenderThread();
    void UpdateThread();
    void ShowTutorialOnFirstRun();
    void StoreDragHookWindow();
    void StartGateReceiver();
    void OpenDashboardPage();
    // Creates the browser the first time, navigates it later; any thread, touches no control.
    void ShowDashboard(const RECT& clientArea);
    std::shared_ptr<IPageBrowser> PageBrowser();
    void Navigate(const std::string& address);
    void RunPageScript(const std::wstring& script);
    // The page browser's events, on the browser's thread: the window's drag hook once the browser
    // exists, the browser shown once its first page has loaded.
    bool OnBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int value);
    void PrepareBrowserWindow(HWND browserWindow);
    void ShowBrowserOnFirstLoad();
    void SetListMode(WPARAM mode, const char* gid);
    void RenameNetbar(const NetbarInfo& record);
    void OpenNetbar(const NetbarInfo& record);
    void AddHistory(const std::string& gid);
    void ShowHistoryList();
    void ReportHistory();
    void StartLoadHistory();
    void LoadHistoryThread();
    void ReportHistoryThread(const std::string& text);
    void OnRetryRemote(WPARAM length, LPARAM bytes);
    void ShowRemoteAssistDlg();

    // Gate handler and client remote launches.
    // Sends outcome to the loading window of that request; true when it was open. A window that
    // has yet to open gets it as it opens.
    bool SettleLoadingWindow(uint64_t loading, const LoadingOutcome& outcome);
    // The last gate request pending again from now (a retry asks once more).
    void RenewRemoteSession();
    void StartForwardedLaunch(int toolType, const std::string& code);
    // The pending session's record, which it clears; the session lock is held.
    RemoteUsage TakeSessionUsage(const char* remoteType, bool started);
    void QueueSessionUsage(const char* remoteType, bool started);
    // Ends the view (the watchdog's end only while the view it judged is still the current one);
    // true when one was on, the page then having had its blank chart.
    bool EndPerformanceView(const std::string& serverCode, std::optional<uint64_t> judgedView);
    // loading: the loading window's request of the gate request answered.
    void CompleteTeamViewerRemote(std::string id, std::string password, uint64_t loading);
    void LaunchVorpaClient(std::string code, uint64_t loading);
    void LaunchTightVncRelay(std::string code, uint64_t loading);
    void RemoveDragHook();

    IMainWindowEnvironment& m_environment;
    CLoadingWindowOwner m_loading;
    // Main thread: whether a loading window's loop runs, and the request to open once it ends.
    bool m_loadingLoopRuns = false;
    std::optional<LoadingWindowRequest> m_nextLoading;
    SmallDialogSlot m_aboutSlot;
    SmallDialogSlot m_feedbackSlot;
    SmallDialogSlot m_remoteAssistSlot;
    HANDLE m_hRefreshEvent = nullptr;
    CRITICAL_SECTION m_webTokenLock;
    std::string m_webToken;
    CStatisticsQueue m_statQueue;
    CTXLRequestGataServer m_gateClient;
    CWebApiClient* m_webApi = nullptr;
    std::unique_ptr<CMainWindowWorkers> m_workers;
    std::vector<NetbarGroupInfo> m_groups;
    std::vector<NetbarInfo> m_history;
    NetbarServerList* m_allList = nullptr;
    NetbarServerList* m_searchList = nullptr;
    NetbarServerList* m_historyList = nullptr;
    CRITICAL_SECTION m_abnormalLock;
    std::vector<std::string> m_abnormalGids;
    std::optional<PendingCounts> m_pendingCounts;  // none until the first counts came
    // The page commands and remote launch threads the exit waits for; shared with them, as they may
    // outlive the window.
    std::shared_ptr<CExitWaitedWork> m_pageWork = std::make_shared<CExitWaitedWork>();
    // Shared with the JS command thread.
    std::shared_ptr<CPageCallQueue> m_jsQueue = std::make_shared<CPageCallQueue>(m_pageWork);
    std::vector<std::unique_ptr<CKQJ2CHandleBase>> m_handlers;
    DlgUserInfo* m_userInfoDlg = nullptr;  // freed by itself once its window has gone
    HWND m_userInfoWnd = nullptr;           // the last pop-up's window, to tell whether it stands
    DlgTutorial* m_tutorial = nullptr;  // while the first-run tutorial stands
    uint8_t m_browserShown = 0;  // the browser's thread only
    // The one page browser, made on the dashboard opener's thread and used from the main, the
    // page-command and the browser's threads.
    CRITICAL_SECTION m_browserLock;
    std::shared_ptr<IPageBrowser> m_browser;
    bool m_browserCreated = false;
    // What the dashboard opener needs from the controls, read on the main thread before it starts.
    bool m_openerShowsDashboard = false;
    RECT m_openerArea = {};
    std::atomic<bool> m_remoteBusy{false};
    // The viewing flag and the gate client's viewed server change together under the view lock;
    // each start or end of a view counts one generation.
    CRITICAL_SECTION m_viewLock;
    bool m_viewingPerformance = false;
    uint64_t m_viewGeneration = 0;
    int m_watchdogTicks = 0;  // ticker thread only
    UiLib::CTabLayoutUI* m_tabFunction = nullptr;
    UiLib::CControlUI* m_searchEdit = nullptr;
    int m_savedTab = kNoSavedTab;
    CRITICAL_SECTION m_sessionLock;
    RemoteSession m_remoteSession;
    // Under the session lock: what the last gate request asked for, and its loading window's request.
    std::optional<RemoteSession> m_lastGateRequest;
    uint64_t m_gateLoading = 0;
    std::string m_gateAddress;
    UiLib::CControlUI* m_allNetbarFlag = nullptr;
    UiLib::CControlUI* m_historyFlag = nullptr;
    uint64_t m_lastRefreshClick = 0;  // tick count of the last accepted refresh click
    bool m_refreshClicked = false;
    bool m_historyLoadStarted = false;
    std::string m_lastReportedHistory;
};
