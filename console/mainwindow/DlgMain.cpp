#include "DlgMain.h"

#include <cwchar>

#include "AboutDlg.h"
#include "CenterWindow.h"
#include "ConsoleWindowNames.h"
#include "CriticalSectionLock.h"
#include "DlgTutorial.h"
#include "DlgUserInfo.h"
#include "LoadingDlg.h"
#include "NetbarServerList.h"
#include "OwnedMessage.h"
#include "PageCommandHandlers.h"
#include "RemoteAsistDlg.h"
#include "Settings.h"
#include "TextConvert.h"
#include "WebApiClient.h"
#include "WindowMessages.h"

namespace {

constexpr DWORD kDialogStyle = 0x96CA0000;
constexpr int kDialogSize = 135;
// The account pop-up stands beside the left bar.
constexpr int kLeftBarWidth = 60;

HWND CreateOver(HWND owner, CAboutDlg& dialog)
{
    return dialog.Create(owner, L"", kDialogStyle, 0, 0, 0, kDialogSize, kDialogSize);
}

HWND CreateOver(HWND owner, CRemoteAsistDlg& dialog) { return dialog.CreateOver(owner); }

// A dialog asked for again comes to the front.
void BringForward(HWND window)
{
    if (IsWindow(window)) {
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(window);
    }
}

// Which request's window WM_MAIN_SHOW_LOADING opens.
LoadingKind LoadingKindOf(WPARAM wParam, bool withGateRequest)
{
    if (wParam == 1) {
        return withGateRequest ? LoadingKind::GateRequest : LoadingKind::ClientViewer;
    }
    return wParam == 0 ? LoadingKind::ServerLaunch : LoadingKind::Unrequested;
}

}  // namespace

DlgMain::DlgMain(IMainWindowEnvironment& environment)
    : m_environment(environment), m_handlers(CreatePageCommandHandlers())
{
    // The gate ticker runs from now on; OnTick does nothing (beyond taking the view lock) until
    // performance data is viewed.
    InitializeCriticalSection(&m_viewLock);
    m_environment.StartDetached("GateTicker", [this] { TickThread(); });
    InitializeCriticalSection(&m_webTokenLock);
    InitializeCriticalSection(&m_abnormalLock);
    InitializeCriticalSection(&m_sessionLock);
    InitializeCriticalSection(&m_browserLock);
}

DlgMain::~DlgMain()
{
    // No page call, tick or gate packet may reach the members that go below.
    EndPageCalls();
    StopTicker();
    m_gateClient.EndReceiver();
    if (m_hRefreshEvent) {
        CloseHandle(m_hRefreshEvent);
    }
    // The controls go before the locks their owner's members use.
    if (m_hWnd && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
    DeleteCriticalSection(&m_viewLock);
    DeleteCriticalSection(&m_browserLock);
    DeleteCriticalSection(&m_sessionLock);
    DeleteCriticalSection(&m_abnormalLock);
    DeleteCriticalSection(&m_webTokenLock);
}

void DlgMain::Init()
{
    IWindowBase::Init();
    m_groups.push_back(MakeFunctionGroup());
    m_hRefreshEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    m_allList = dynamic_cast<NetbarServerList*>(m_pm.FindControl(L"allList"));
    if (m_allList) {
        m_allList->SetKind(NetbarServerList::kAllList);
    }
    m_tabFunction = static_cast<UiLib::CTabLayoutUI*>(m_pm.FindControl(L"tabFunction"));
    SelectTab(0);
    SetTabFlags(0);
    StoreDragHookWindow();
    m_webApi = &GetWebApiClient();
    m_webApi->SetMainWindow(m_hWnd);
    {
        CLock hold(m_webTokenLock);
        m_webToken = m_webApi->GetWebToken();
    }
    m_workers = std::make_unique<CMainWindowWorkers>(m_environment, MainWindowWebApi(*m_webApi), m_hWnd);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    StartWorkers({{"DailyRestartThread", &DlgMain::DailyRestartThread},
                  {"TokenKeepAliveThread", &DlgMain::TokenKeepAliveThread},
                  {"RefreshThread", &DlgMain::RefreshThread}});
    ShowTutorialOnFirstRun();
    if (!IsWindow(m_hWnd)) {
        return;  // closed while the tutorial stood: the exit follows
    }
    SetWindowTextW(m_hWnd, kConsoleTitle);
    SetTimer(m_hWnd, kStartTimer, 20, nullptr);
    CenterWindow(m_hWnd);
}

void DlgMain::Close(UINT code)
{
    // The tutorial has no owner: left alone it would outlive the window and hold the process.
    if (m_tutorial) {
        m_tutorial->Close(0);
    }
    ShowWindow(false, true);
    // No page command or remote launch begins from now on; the exit waits for those under way
    // (EndPageCalls).
    m_jsQueue->Stop();
    ReportHistory();
    RemoveDragHook();
    SetPerformanceViewing("", false);
    m_gateClient.Stop();
    UiLib::CWindowWnd::Close(code);
}

UiLib::CControlUI* DlgMain::CreateControl(const wchar_t* className)
{
    if (_wcsicmp(className, L"NetbarServerList") == 0) {
        auto* list = new NetbarServerList;
        list->SetOwner(this);
        return list;
    }
    return nullptr;
}

std::string DlgMain::GetWebToken()
{
    CLock hold(m_webTokenLock);
    return m_webToken;
}

void DlgMain::SetTabFlags(int page)
{
    if (!m_allNetbarFlag) {
        m_allNetbarFlag = m_pm.FindControl(L"optAllNetbarFlag");
        m_historyFlag = m_pm.FindControl(L"optHistoryFlag");
    }
    if (m_allNetbarFlag) {
        m_allNetbarFlag->SetVisible(page == 0);
    }
    if (m_historyFlag) {
        m_historyFlag->SetVisible(page == 1);
    }
}

bool DlgMain::QueueStatistics(const std::string& record) { return m_statQueue.Queue(record); }

bool DlgMain::QueuePageStatistics(const std::string& record) { return m_statQueue.QueuePageRecord(record); }

RemoteSession DlgMain::GetRemoteSession()
{
    CLock hold(m_sessionLock);
    return m_remoteSession;
}

void DlgMain::SetRemoteSession(const RemoteSession& session)
{
    CLock hold(m_sessionLock);
    m_remoteSession = session;
}

std::vector<std::string> DlgMain::GetAbnormalGids()
{
    CLock hold(m_abnormalLock);
    return m_abnormalGids;
}

void DlgMain::SelectTab(int page)
{
    if (m_tabFunction) {
        m_tabFunction->SelectItem(page);
    }
}

int DlgMain::CurrentTab() const { return m_tabFunction ? m_tabFunction->GetCurSel() : 0; }

UiLib::CControlUI* DlgMain::SearchEdit() const
{
    return m_searchEdit ? m_searchEdit : m_pm.FindControl(L"edtSearch");
}

LRESULT DlgMain::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Any program can post these: a pointer is read only once the record vouches for it, and a
    // message with a number that is not ours is dropped.
    switch (message) {
    case WM_CLOSE:
        Close(1);
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_MAIN_JS_CALL:
        PushJsCall(wParam, lParam);
        handled = true;
        return 0;
    case WM_MAIN_REMOTE_RETRY:
        OnRetryRemote(wParam, lParam);
        break;
    case WM_MAIN_START_SESSION_TIMER:
        SetTimer(m_hWnd, kRemoteSessionTimer, 1000, nullptr);
        handled = true;
        return 0;
    case WM_MAIN_GROUPS_LOADED:
        return OnGroupsLoaded(TakeOwnedCopy<std::string>(message, lParam).get(), handled);
    case WM_MAIN_PENDING_COUNTS:
        if (auto counts = TakeOwnedCopy<PendingCounts>(message, lParam)) {
            OnPendingCounts(*counts);
        }
        handled = true;
        return 0;
    case WM_MAIN_MOVE:
        MoveBy(lParam);
        handled = true;
        return 0;
    case WM_MAIN_ABNORMAL_NETBARS:
        if (auto text = TakeOwnedCopy<std::string>(message, lParam)) {
            OnAbnormalNetbars(*text);
        }
        break;
    case WM_MAIN_SHOW_ABOUT:
        ShowAboutDlg(handled);
        return 0;
    case WM_MAIN_SHOW_DASHBOARD:
        ShowDashboardAndRefresh();
        break;
    case WM_MAIN_SHOW_LOADING:
        ShowLoadingDlg(wParam, lParam);
        break;
    case WM_MAIN_SHOW_FEEDBACK:
        ShowFeedBackDlg(handled);
        return 0;
    case WM_MAIN_RENAME_NETBAR:
        if (const NetbarInfo* record = VouchedPointer<NetbarInfo>(message, lParam)) {
            RenameNetbar(*record);
        }
        break;
    case WM_MAIN_OPEN_NETBAR:
        if (const NetbarInfo* record = VouchedPointer<NetbarInfo>(message, lParam)) {
            OpenNetbar(*record);
        }
        break;
    case WM_MAIN_LIST_MODE:
        // Null asks for the mode alone.
        if (const char* gid = VouchedPointer<char>(message, lParam); gid || !lParam) {
            SetListMode(wParam, gid);
        }
        break;
    case WM_MAIN_ADD_HISTORY:
        if (const char* gid = VouchedPointer<char>(message, lParam)) {
            AddHistory(gid);
        }
        break;
    case WM_MAIN_REPORT_HISTORY:
        ReportHistory();
        handled = true;
        return 0;
    case WM_MAIN_GROUPS_READY:
        if (wParam == 1) {
            OnGroupsReady();
        }
        handled = true;
        return 0;
    default:
        break;
    }
    return IWindowBase::HandleCustomMessage(message, wParam, lParam, handled);
}

void DlgMain::MoveBy(LPARAM lParam)
{
    // Both halves are signed: a drag to the left or up carries negative values.
    const int dx = static_cast<short>(LOWORD(lParam));
    const int dy = static_cast<short>(HIWORD(lParam));
    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    MoveWindow(m_hWnd, rc.left + dx, rc.top + dy, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void DlgMain::ShowDashboardAndRefresh()
{
    OpenDashboardPage();
    SetEvent(m_hRefreshEvent);
}

void DlgMain::ShowAboutDlg(bool& handled)
{
    handled = true;
    ShowSmallDialog<CAboutDlg>(m_aboutSlot);
}

void DlgMain::ShowFeedBackDlg(bool& handled)
{
    handled = true;
    ShowSmallDialog<CFeedBackDlg>(m_feedbackSlot);
}

void DlgMain::ShowRemoteAssistDlg() { ShowSmallDialog<CRemoteAsistDlg>(m_remoteAssistSlot); }

template <typename Dialog>
void DlgMain::ShowSmallDialog(SmallDialogSlot& slot)
{
    if (slot.running) {
        BringForward(slot.window);
        return;
    }
    slot.running = true;
    Dialog dialog;
    slot.window = CreateOver(m_hWnd, dialog);
    if (slot.window) {
        dialog.ShowModal();
    }
    slot = SmallDialogSlot();
}

LRESULT DlgMain::ShowLoadingDlg(WPARAM wParam, LPARAM lParam)
{
    // With wParam 1 the request is lent by the sender for the length of this call only.
    const std::string* gateRequest = wParam == 1 ? VouchedPointer<std::string>(WM_MAIN_SHOW_LOADING, lParam) : nullptr;
    if (wParam == 1 && lParam && !gateRequest) {
        return 0;
    }
    LoadingWindowRequest request;
    request.mode = wParam;
    request.copyFlag = wParam == 0 ? lParam : 0;
    if (gateRequest) {
        request.gateRequest = *gateRequest;
    }
    request.served = m_loading.Arrived(LoadingKindOf(wParam, gateRequest != nullptr));
    m_nextLoading = std::move(request);
    if (m_loadingLoopRuns) {
        // A loop inside the standing window's would nest without bound as requests repeat: the
        // standing window closes, and the new one opens once its loop has ended.
        if (HWND standing = m_loading.Current()) {
            ::SendMessageW(standing, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    m_loadingLoopRuns = true;
    while (m_nextLoading) {
        const LoadingWindowRequest next = std::move(*m_nextLoading);
        m_nextLoading.reset();
        RunLoadingWindow(next);
    }
    m_loadingLoopRuns = false;
    return 0;
}

void DlgMain::RunLoadingWindow(const LoadingWindowRequest& request)
{
    CLoadingDlg loading;
    LoadingRetryData data = {nullptr, 0};
    LPARAM form = request.copyFlag;
    if (request.gateRequest) {
        data = {request.gateRequest->data(), static_cast<int>(request.gateRequest->size())};
        form = reinterpret_cast<LPARAM>(&data);
    }
    loading.Configure(request.mode, form, m_hWnd);
    // Once the main window has gone (closed while a loop above this one ran), none opens: without
    // its owner it would hold the process.
    HWND window = IsWindow(m_hWnd) ? loading.Create(m_hWnd, L"", kDialogStyle, 0, 0, 0, kDialogSize, kDialogSize)
                                   : nullptr;
    if (!window) {
        return;  // no window will serve its request
    }
    // The outcome of the request it serves may have come already.
    SendLoadingOutcome(window, m_loading.Opened(window, request.served));
    loading.ShowModal();
    m_loading.Closed(window);
}

void DlgMain::Notify(UiLib::TNotifyUI& msg)
{
    IWindowBase::Notify(msg);
    const std::wstring& name = msg.pSender ? msg.pSender->GetName() : std::wstring();
    if (msg.sType == L"textchanged") {
        if (name == L"edtSearch") {
            SearchNetbars();
        }
        return;
    }
    if (msg.sType != L"click") {
        return;
    }
    if (name == L"btnHelp") {
        m_environment.OpenInBrowser(AnsiToWideString(GetSettings().helpUrl));
    } else if (name == L"btnAddNetBarGroup") {
        OnRefreshClicked();
    } else if (name == L"optHistory") {
        OnHistoryTabClicked();
    } else if (name == L"optAllNetbar") {
        OnListTabClicked();
    } else if (name == L"btnAccountInfo") {
        ShowAccountPopup(msg.pSender);
    } else if (name == L"btnVnc") {
        ShowRemoteAssistDlg();
    }
}

void DlgMain::OnRefreshClicked()
{
    // One refresh per four seconds; clicks in between are dropped. Measured on the tick count: a
    // wall clock set back must not refuse every click until it has caught up.
    const uint64_t now = m_environment.TickMs();
    if (m_refreshClicked && now - m_lastRefreshClick < kRefreshGapMs) {
        return;
    }
    SendMessageW(WM_MAIN_SHOW_DASHBOARD, 0, 0);
    m_lastRefreshClick = now;
    m_refreshClicked = true;
}

void DlgMain::OnHistoryTabClicked()
{
    if (UiLib::CControlUI* edit = SearchEdit()) {
        edit->SetText(L"");
    }
    SelectTab(1);
    SetTabFlags(1);
    m_savedTab = 1;
    ShowHistoryList();
}

void DlgMain::OnListTabClicked()
{
    if (UiLib::CControlUI* edit = SearchEdit()) {
        edit->SetText(L"");
    }
    SelectTab(0);
    SetTabFlags(0);
    m_savedTab = 0;
    if (NetbarServerList* history = dynamic_cast<NetbarServerList*>(m_pm.FindControl(L"historyList"))) {
        history->RemoveAll();
    }
    PostMessageW(WM_MAIN_SHOW_DASHBOARD, 0, 0);
}

void DlgMain::ShowAccountPopup(UiLib::CControlUI* button)
{
    // One pop-up at a time: clicks while it stands bring it forward.
    if (IsWindow(m_userInfoWnd)) {
        BringForward(m_userInfoWnd);
        return;
    }
    // Modeless: once its window stands it frees itself when it goes; until then it is freed here.
    auto dialog = std::make_unique<DlgUserInfo>(m_hWnd);
    m_userInfoWnd = dialog->Create(m_hWnd, L"用户信息", kDialogStyle, 0, 0, 0, kDialogSize, kDialogSize);
    if (!m_userInfoWnd) {
        return;
    }
    m_userInfoDlg = dialog.release();
    if (UiLib::CControlUI* label = m_userInfoDlg->GetAccountLabel()) {
        label->SetText(AnsiToWideString(m_account));
    }
    RECT mainRect;
    GetWindowRect(m_hWnd, &mainRect);
    POINT buttonBottom = {0, button->GetPos().bottom};
    ClientToScreen(m_hWnd, &buttonBottom);
    RECT popup;
    GetWindowRect(m_userInfoWnd, &popup);
    const int width = popup.right - popup.left;
    const int height = popup.bottom - popup.top;
    MoveWindow(m_userInfoWnd, mainRect.left + kLeftBarWidth, buttonBottom.y - height, width, height, FALSE);
}
