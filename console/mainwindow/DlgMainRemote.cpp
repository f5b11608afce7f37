// The main window's remote sessions to netbar client machines: the TightVNC viewer started from
// the machine's code, and the gate requests whose forwarded answers start the other tools.
#include "DlgMain.h"

#include "CriticalSectionLock.h"
#include "GateHandlerText.h"
#include "GateProtocol.h"
#include "LogWriter.h"
#include "NetbarAgent.h"
#include "OwnedMessage.h"
#include "Processes.h"
#include "Registry.h"
#include "RemoteCode.h"
#include "RemoteToolCommand.h"
#include "RemoteToolType.h"
#include "RemoteUsageReport.h"
#include "StartupContext.h"
#include "TextConvert.h"
#include "WebApiClient.h"
#include "WindowMessages.h"

namespace {

constexpr DWORD kWindowSendTimeoutMs = 5000;
constexpr int kVorpaSearchTries = 20;
constexpr DWORD kVorpaSearchGapMs = 100;
constexpr DWORD kVorpaClickDelayMs = 500;
// A launch thread holds the busy flag this much longer, so launches do not follow too closely.
constexpr DWORD kLaunchEndPauseMs = 500;
constexpr UINT kVorpaAssistCommand = 1006;
const wchar_t kVorpaWindowTitle[] = L"Vorpa 远程协助 ";
const wchar_t kVorpaAssistButton[] = L"协助";
constexpr int kMaxChildTitle = 100;

// The code split at its first "#"; false when either part is empty.
bool SplitCode(const std::string& code, std::string& machineCode, std::string& password)
{
    SplitRemoteCode(code, machineCode, password);
    return !machineCode.empty() && !password.empty();
}

HWND FindChildTitled(HWND parent, const wchar_t* title)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[kMaxChildTitle + 1] = {};
        GetWindowTextW(child, text, kMaxChildTitle);
        if (wcscmp(text, title) == 0) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

HWND DlgMain::GetLoadingWindow() { return m_loading.Current(); }

bool DlgMain::SettleLoadingWindow(uint64_t loading, const LoadingOutcome& outcome)
{
    HWND window = m_loading.Settle(loading, outcome);
    if (window) {
        SendLoadingOutcome(window, outcome);
    }
    return window != nullptr;
}

bool DlgMain::LaunchTightVncViewer(const std::string& clientIp, const std::string& gid, bool viewOnly)
{
    if (clientIp.empty() || gid.empty()) {
        return false;
    }
    // Anything else would reach the agent probe cut short by its address parser.
    if (!IsDottedIpv4(clientIp)) {
        WriteLog("[RemoteClient]客户端地址格式错误,未启动远程工具");
        return false;
    }
    const uint64_t loading = m_loading.Request(LoadingKind::ClientViewer);
    if (!PostMessageW(WM_MAIN_SHOW_LOADING, 1, 0)) {
        m_loading.Withdraw(loading);
    }
    std::string code;
    // Without a code the loading window stays; it shows the failure once its animation gives up.
    if (!CWebApiClient::GetRemoteCode(gid, clientIp, GetWebToken(), code) || code.empty()) {
        return false;
    }
    bool launched = false;
    std::string machineCode;
    std::string password;
    if (SplitCode(code, machineCode, password)) {
        std::string arguments;
        const bool built = SendNetbarServerCommand(clientIp, kClientAgentType, std::string(), gid)
                               ? DirectViewerArguments(clientIp, password, arguments)
                               : RelayViewerArguments(GetRemoteServerIp(), password, machineCode, true, arguments);
        if (built) {
            if (viewOnly) {
                arguments += " -viewonly=yes";
            }
            launched = StartViewer(arguments, kMaxViewerArguments);
        }
    } else {
        WriteLog("[RemoteClient]远程码格式错误,未启动远程工具");
    }
    SettleLoadingWindow(loading, {WM_CLOSE, {}});
    return launched;
}

void DlgMain::BeginRemoteSession(const std::string& gid, const std::string& clientIp, const std::string& mac,
                                 const std::string& toolName, const std::string& pcname)
{
    RemoteSession request;
    request.gid = gid;
    request.clientAddress = clientIp;
    request.mac = mac;
    request.toolName = toolName;
    request.pcName = pcname;
    {
        CLock hold(m_sessionLock);
        m_lastGateRequest = request;
    }
    RenewRemoteSession();
}

void DlgMain::RenewRemoteSession()
{
    {
        CLock hold(m_sessionLock);
        if (!m_lastGateRequest) {
            return;
        }
        m_remoteSession = *m_lastGateRequest;
        m_remoteSession.startTime = m_environment.Now();
        m_remoteSession.startTick = m_environment.TickMs();
    }
    // A window's timer belongs to its own thread.
    PostMessageW(WM_MAIN_START_SESSION_TIMER, 0, 0);
}

void DlgMain::RequestClientRemote(const std::string& clientIp, const std::string& serverCode, int toolType)
{
    std::string json;
    if (!BuildClientRemoteRequest(clientIp, toolType, json)) {
        WriteLog("[GataServer]远程请求过长,未发送");
        return;
    }
    const std::vector<unsigned char> packet = MakeForwardCommand(serverCode, json);
    // Its answer may come before its loading window opens: it is named for that window first.
    const uint64_t loading = m_loading.Request(LoadingKind::GateRequest);
    {
        CLock hold(m_sessionLock);
        m_gateLoading = loading;
    }
    m_gateClient.EnterAddressLock();
    const std::string gate = m_gateAddress;
    m_gateClient.LeaveAddressLock();
    m_gateClient.SendPacket(static_cast<int>(packet.size()), gate, packet.data(), 1);
    // The loading window keeps a copy for its retry. When no loading window stood, the call lasts
    // until the one it opened has closed.
    const std::string request(packet.begin(), packet.end());
    SendLentPointer(m_hWnd, WM_MAIN_SHOW_LOADING, 1, &request);
    // Still waiting, it was never handled (the main window went): no window will serve it.
    m_loading.Withdraw(loading);
}

void DlgMain::StartForwardedLaunch(int toolType, const std::string& code)
{
    if (toolType != RemoteToolTeamViewer && toolType != RemoteToolVorpa && toolType != RemoteToolTightVnc) {
        return;
    }
    std::string machineCode;
    std::string password;
    if (toolType != RemoteToolVorpa && !SplitCode(code, machineCode, password)) {
        return;
    }
    if (toolType == RemoteToolVorpa && code.empty()) {
        return;
    }
    // The exit waits for the launch, which may start a tool the exit ends; none starts once the
    // window is closing.
    CExitWaitedWork::Token launch = m_pageWork->Begin();
    if (!launch) {
        return;
    }
    uint64_t loading = 0;
    {
        // Only an answer to this console's pending request of that tool starts it, and only once.
        CLock hold(m_sessionLock);
        if (m_remoteSession.startTime == 0 || m_remoteSession.answered ||
            ClientToolTypeOf(m_remoteSession.toolName) != toolType) {
            return;
        }
        if (m_remoteBusy.exchange(true)) {
            return;
        }
        m_remoteSession.answered = true;
        loading = m_gateLoading;
    }
    bool started;
    switch (toolType) {
    case RemoteToolTeamViewer:
        started = m_environment.StartDetached("CompleteTeamViewerRemote",
                                              [this, launch, machineCode, password, loading] {
                                                  CompleteTeamViewerRemote(machineCode, password, loading);
                                              });
        break;
    case RemoteToolVorpa:
        started = m_environment.StartDetached("LaunchVorpaClient",
                                              [this, launch, code, loading] { LaunchVorpaClient(code, loading); });
        break;
    default:
        started = m_environment.StartDetached("LaunchTightVncRelay",
                                              [this, launch, code, loading] { LaunchTightVncRelay(code, loading); });
        break;
    }
    if (!started) {
        // The session is left to timer 2.
        m_remoteBusy = false;
    }
}

RemoteUsage DlgMain::TakeSessionUsage(const char* remoteType, bool started)
{
    RemoteUsage usage = ClientLaunchUsage(m_remoteSession.gid, m_remoteSession.mac, m_remoteSession.pcName,
                                          remoteType ? remoteType : m_remoteSession.toolName, started,
                                          m_environment.TickMs() - m_remoteSession.startTick);
    m_remoteSession.Clear();
    return usage;
}

void DlgMain::QueueSessionUsage(const char* remoteType, bool started)
{
    RemoteUsage usage;
    {
        CLock hold(m_sessionLock);
        if (m_remoteSession.startTime == 0) {
            return;
        }
        usage = TakeSessionUsage(remoteType, started);
    }
    QueueRemoteUsage(*this, usage);
}

void DlgMain::CompleteTeamViewerRemote(std::string, std::string, uint64_t loading)
{
    // Without the request's loading window open the session is left to timer 2.
    if (SettleLoadingWindow(loading, {WM_CLOSE, {}})) {
        QueueSessionUsage(nullptr, true);
    }
    Sleep(1000);
    m_remoteBusy = false;
}

void DlgMain::LaunchVorpaClient(std::string code, uint64_t loading)
{
    // The tool reads its code from there.
    WriteRegString(AnsiToWideString(code), L"Software\\Vorpa\\LOGIN", HKEY_CURRENT_USER, L"AccessCode");
    RunAsAdministratorW(ConsoleToolPath(L"vorpa\\vorpaclient.exe").c_str(), L"");
    SettleLoadingWindow(loading, {WM_CLOSE, {}});
    for (int i = 0; i < kVorpaSearchTries; ++i) {
        HWND tool = FindWindowW(nullptr, kVorpaWindowTitle);
        if (tool) {
            if (HWND button = FindChildTitled(tool, kVorpaAssistButton)) {
                Sleep(kVorpaClickDelayMs);
                SettleLoadingWindow(loading, {WM_CLOSE, {}});
                SendMessageTimeoutW(tool, WM_COMMAND, kVorpaAssistCommand, reinterpret_cast<LPARAM>(button),
                                    SMTO_ABORTIFHUNG, kWindowSendTimeoutMs, nullptr);
            }
            break;
        }
        Sleep(kVorpaSearchGapMs);
    }
    Sleep(kLaunchEndPauseMs);
    m_remoteBusy = false;
}

void DlgMain::LaunchTightVncRelay(std::string code, uint64_t loading)
{
    std::string machineCode;
    std::string password;
    std::string arguments;
    const bool launched = SplitCode(code, machineCode, password) &&
                          RelayViewerArguments(GetRemoteServerIp(), password, machineCode, false, arguments) &&
                          StartViewer(arguments, kMaxRemoteValueLength);
    SettleLoadingWindow(loading, {WM_CLOSE, {}});
    QueueSessionUsage(ClientToolName(RemoteToolTightVnc), launched);
    Sleep(kLaunchEndPauseMs);
    m_remoteBusy = false;
}
