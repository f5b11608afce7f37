/*
 * Drives the sign-in window: clicks, timers and the Return key arrive on the dialog's thread, and
 * each slow web call goes to a detached worker, at most one per kind in the process. A worker
 * never touches controls itself; it queues lambdas to the shared mailbox, and MessageHandler runs
 * them when WM_LOGIN_WORKER_ACTIONS arrives. The two sign-in workers finish by posting
 * WM_LOGIN_RESULT, from which OnLoginResult closes the dialog, asks for a code or opens the
 * browser. Init must create the mailbox before any worker can start, and closing it cuts workers
 * off from a dialog that is going away.
 */
#include "LoginDlg.h"

#include <shellapi.h>

#include <atomic>
#include <system_error>

#include "CenterWindow.h"
#include "ConsoleWindowNames.h"
#include "DlgHint.h"
#include "LogWriter.h"
#include "Processes.h"
#include "RememberedSignIn.h"
#include "ScansignLoader.h"
#include "SecretText.h"
#include "Settings.h"
#include "SettingsNames.h"
#include "SettingsStore.h"
#include "SettingsWriter.h"
#include "TextConvert.h"
#include "WebApiClient.h"
#include "WindowMessages.h"

using namespace UiLib;

namespace {
// Posted to the dialog whenever a worker queued an action for it.
const UINT WM_LOGIN_WORKER_ACTIONS = WM_APP + 1;
const UINT_PTR kHoverTimer = 1;
const UINT_PTR kCountdownTimer = 2;
const int kCodeWaitSeconds = 60;
const int kWidth = 430;
const int kHeight = 340;
// 25 pixels more than kHeight, the room ShowMessage gives the message row while there is text to
// show.
const int kHeightWithMessage = 365;

const wchar_t kActiveUnderline[] = L"#ff62c5f0";
const wchar_t kIdleUnderline[] = L"#FFE1E1E1";
const wchar_t kAccountHint[] = L"代理商账号";

// One running thread per worker kind, in the whole process.
std::atomic<bool> s_loginRunning{false};
std::atomic<bool> s_codeRequestRunning{false};
std::atomic<bool> s_scansignRunning{false};

// Clears a worker kind's running mark however the worker ends.
class CRunningMark {
public:
    // Does not set the mark: StartWorker's exchange has already done so before the thread exists.
    explicit CRunningMark(std::atomic<bool>& mark) : m_mark(mark) {}
    ~CRunningMark() { m_mark = false; }

private:
    // Refers to one of the static marks above, so it stays valid for a detached thread that
    // outlives the dialog.
    std::atomic<bool>& m_mark;
};

// Runs work(mailbox) on a thread of its own unless a worker of the same kind is still running.
// False when no thread could start: nothing ran, and the kind is free for a retry.
template <class Work>
bool StartWorker(IWorkerThreads& threads, std::atomic<bool>& running, WorkerMailboxPtr mailbox, Work work)
{
    // Testing and setting in one atomic step keeps two callers from both starting a thread. A busy
    // kind also returns true, so a second click during a running sign-in is dropped without an
    // error message.
    if (running.exchange(true))
        return true;
    try {
        // The closure holds its own share of the mailbox, so a worker still running after the
        // dialog is destroyed has a valid object to queue to. It is mutable because work may
        // change what it captured, as LoginThread does when it wipes the password.
        threads.StartDetached([&running, mailbox = std::move(mailbox), work = std::move(work)]() mutable {
            CRunningMark mark(running);
            work(*mailbox);
        });
        return true;
    } catch (const std::system_error& error) {
        // The thread never ran, so no CRunningMark will clear the mark; left set, it would block
        // this kind until the process ends.
        running = false;
        WriteLog("[TesselMgr]sign-in thread could not start: %s", error.what());
        return false;
    }
}

// A worker's call to the web service; an exception counts as the given failure.
template <class Result, class Call>
Result CallOr(Result failure, Call call)
{
    try {
        return call();
    } catch (...) {
        // Without this, an exception would skip the steps after the call, which report the failure
        // and free the controls again. The error text may still be empty in this case.
        return failure;
    }
}

std::string ControlTextAnsi(const CControlUI* control)
{
    std::string text;
    if (control)
        WideToAnsi(control->GetText(), text);
    return text;
}

bool IsSelected(const COptionUI* option)
{
    return option && option->IsSelected();
}

// The hint is ordinary text inside the edit, so an edit that holds exactly the hint counts as
// untouched. A missing edit counts as empty.
bool HasTypedText(const CControlUI* edit, const wchar_t* hint)
{
    if (!edit)
        return false;
    const std::wstring text = edit->GetText();
    return !text.empty() && text != hint;
}

std::string ReadRemembered(const wchar_t* name)
{
    std::string value;
    ReadSetting(value, name, false);
    return value;
}

// The host part of an address: what lies between "://" and the next "/", ":" or "?".
std::string HostOf(const std::string& url)
{
    // With "://" at index 5 the host starts at 8, and a ":" found at 17 gives a host of 9
    // characters. Without "://" the host starts at 0, and without an end mark it runs to the end
    // of the string.
    size_t start = url.find("://");
    start = (start == std::string::npos) ? 0 : start + 3;
    const size_t end = url.find_first_of("/:?", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void OpenInBrowser(const std::string& url)
{
    std::wstring wide;
    // An address that is empty or cannot be converted opens nothing.
    if (url.empty() || !AnsiToWide(url, wide))
        return;
    ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

// A failed sign-in never reads as the success code 1.
WPARAM LoginResultParam(int result)
{
    // 200 becomes 1, and a raw 1 becomes -1 so that OnLoginResult cannot take it for success.
    // Other codes, such as 405, pass unchanged; -1 survives the trip through WPARAM because the
    // handler casts it back to int.
    if (result == 200)
        return 1;
    return static_cast<WPARAM>(result == 1 ? -1 : result);
}

std::string QrSignInPage()
{
    return GetSettings().portalUrl + "/login?qrcode=1";
}
}

CLoginDlg::CLoginDlg(IWorkerThreads& threads) : m_threads(threads) {}

CLoginDlg::~CLoginDlg()
{
    // Queued actions capture the dialog's bare pointer, so the mailbox is closed before the
    // members go away. It is null when Init never ran.
    if (m_mailbox)
        m_mailbox->Close();
    WipeText(m_password);
}

// The order matters: LoadRememberedValues may start an automatic sign-in, which needs both the
// mailbox and the controls found before it.
void CLoginDlg::Init()
{
    IWindowBase::Init();
    m_mailbox = std::make_shared<CWorkerMailbox>(GetHWND(), WM_LOGIN_WORKER_ACTIONS);
    FindControls();
    LoadRememberedValues();
    ColourUnderlines();
    // Hovering is polled every 10 ms by UpdateHoverVisuals instead of being tracked through mouse
    // messages.
    SetTimer(GetHWND(), kHoverTimer, 10, nullptr);
    SetWindowTextW(GetHWND(), kConsoleTitle);
    CenterWindow(GetHWND());
}

void CLoginDlg::FindControls()
{
    // The cast gives null when the layout lacks the control or has another type under that name,
    // so users of these pointers check them first.
    m_rememberPassword = dynamic_cast<COptionUI*>(m_pm.FindControl(L"chkRemberPsd"));
    m_autoLogin = dynamic_cast<COptionUI*>(m_pm.FindControl(L"chkRemberAutoLogin"));
    m_accountEdit = m_pm.FindControl(L"edtAccount");
    m_passwordEdit = m_pm.FindControl(L"edtPassword");
    m_codeEdit = m_pm.FindControl(L"edtVerificationCode");
    m_accountUnderline = m_pm.FindControl(L"btnSearch11");
    m_passwordUnderline = m_pm.FindControl(L"btnSearch12");
    m_accountIcon = m_pm.FindControl(L"btn_icon_user");
    m_passwordIcon = m_pm.FindControl(L"btn_icon_password");
    m_codeIcon = m_pm.FindControl(L"btn_icon_VerificationCode");
}

// Restores in stages, each depending on the one before: the account alone, then the password if
// its mark is "1", then auto-login if its mark is "1" too. An empty account or password stops it
// before auto-login is considered.
void CLoginDlg::LoadRememberedValues()
{
    const std::string account = ReadRemembered(kAccountValue);
    if (!account.empty() && m_accountEdit)
        m_accountEdit->SetText(AnsiToWideString(account));
    if (ReadRemembered(kRememberPasswordValue) != "1" || !m_rememberPassword)
        return;
    m_rememberPassword->SetSelect(true);
    if (!m_accountEdit || !m_passwordEdit)
        return;
    const std::string password = ReadRemembered(kPasswordValue);
    if (account.empty() || password.empty())
        return;
    m_passwordEdit->SetText(AnsiToWideString(password));
    // StartLoginThread reads these members and not the edits, so an automatic sign-in needs them
    // filled here.
    m_account = account;
    m_password = password;
    if (ReadRemembered(kAutoLoginValue) != "1" || !m_autoLogin)
        return;
    m_autoLogin->SetSelect(true);
    // With m_noAutoLogin set the box is still ticked, but the operator has to start the sign-in.
    if (!m_noAutoLogin)
        StartLoginThread();
}

void CLoginDlg::ColourUnderlines()
{
    if (m_accountUnderline)
        m_accountUnderline->SetAttribute(
            L"bkcolor", HasTypedText(m_accountEdit, kAccountHint) ? kActiveUnderline : kIdleUnderline);
    if (m_passwordUnderline)
        m_passwordUnderline->SetAttribute(
            L"bkcolor", HasTypedText(m_passwordEdit, kAccountHint) ? kActiveUnderline : kIdleUnderline);
}

void CLoginDlg::Notify(TNotifyUI& msg)
{
    if (msg.sType == L"click" && msg.pSender)
        OnClick(msg.pSender->GetName());
}

void CLoginDlg::OnClick(const std::wstring& name)
{
    const TarvoSettings& settings = GetSettings();
    if (name == L"btnMin") {
        PostMessageW(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"btnClose") {
        CloseDialog();
    } else if (name == L"btnLogin") {
        StartSignIn();
    } else if (name == L"register") {
        OpenInBrowser(settings.accountUrl + "/new/v2/register.do");
    } else if (name == L"forgotpassword") {
        OpenInBrowser(settings.accountUrl + "/new/v2/findpwd/step1.do");
    } else if (name == L"chkRemberPsd") {
        OnRememberPasswordClick();
    } else if (name == L"chkRemberAutoLogin") {
        OnAutoLoginClick();
    } else if (name == L"btn_icon_logTitile") {
        CControlUI* message = m_pm.FindControl(L"btn_icon_logTitile");
        const bool weChat = message && message->GetText().find(L"微信") != std::wstring::npos;
        OpenInBrowser(weChat ? QrSignInPage() : settings.productUrl);
    } else if (name == L"getVerificationCode") {
        StartCodeRequest();
    } else if (name == L"scansign") {
        StartScansign();
    }
}

// A check box's click arrives before it toggles: the state read here is the old one.
void CLoginDlg::OnRememberPasswordClick()
{
    if (!IsSelected(m_rememberPassword))
        return;
    // Auto-login depends on the stored password that is about to be cleared, so its box goes off
    // too.
    if (m_autoLogin)
        m_autoLogin->SetSelect(false);
    ForgetRememberedPassword(SettingsStoreWriter());
}

void CLoginDlg::OnAutoLoginClick()
{
    // Switching auto-login off is stored at once. Switching it on only ticks remember-password as
    // well; both marks are stored by RememberSignIn after a successful sign-in.
    if (IsSelected(m_autoLogin)) {
        WriteSetting(kAutoLoginValue, "0");
    } else if (m_rememberPassword) {
        m_rememberPassword->SetSelect(true);
    }
}

// Whether signed in or not, the typed password is no longer needed once the dialog closes.
void CLoginDlg::CloseDialog()
{
    KillTimer(GetHWND(), kHoverTimer);
    WipeText(m_password);
    if (m_passwordEdit)
        m_passwordEdit->SetText(L"");
    Close(1);
}

void CLoginDlg::StartSignIn()
{
    if (!m_accountEdit || !m_passwordEdit)
        return;
    // Both values stay in the members after this call: StartCodeRequest later asks for a code for
    // this same account.
    m_account = ControlTextAnsi(m_accountEdit);
    m_password = ControlTextAnsi(m_passwordEdit);
    if (m_account.empty())
        ShowMessage("请输入账号后再登录");
    else if (m_password.empty())
        ShowMessage("请输入密码后再登录");
    else
        StartLoginThread();
}

// The worker gets copies of the account and password, so the dialog may change or wipe its members
// while the call is running.
void CLoginDlg::StartLoginThread()
{
    // The code edit is read here, on the dialog's thread: its content picks the road.
    auto work = [this, account = m_account, password = m_password,
                 code = ControlTextAnsi(m_codeEdit)](CWorkerMailbox& mailbox) mutable {
        LoginThread(mailbox, account, password, code);
    };
    if (!StartWorker(m_threads, s_loginRunning, m_mailbox, std::move(work)))
        ShowMessage(kSignInNetworkError);
}

// Runs on the worker thread. The password is a non-const reference to the closure's own copy, so
// that it can be wiped when the call is done.
void CLoginDlg::LoginThread(CWorkerMailbox& mailbox, const std::string& account, std::string& password,
                            const std::string& code)
{
    mailbox.Queue([this] {
        ShowMessage("");
        // Only the button is disabled during the call; the edits are left as they are.
        SetSignInControlsEnabled(false, false);
    });
    std::string errorText;
    const int result = CallOr(-1, [&] {
        CWebApiClient& client = GetWebApiClient();
        // An empty code means the plain sign-in; a typed one sends account, password and code
        // together.
        return code.empty() ? client.SingleLogin(account, password, errorText)
                            : client.ConfirmLogin(account, password, code, errorText);
    });
    if (result == 200)
        mailbox.Queue([this, account, password]() mutable {
            // Saving runs on the dialog's thread because it reads the check boxes. The lambda
            // carries its own copy of the password and wipes it after the save.
            RememberSignIn(SettingsStoreWriter(), account, password, IsSelected(m_rememberPassword),
                           IsSelected(m_autoLogin));
            WipeText(password);
        });
    else
        mailbox.Queue([this, errorText] { ShowMessage(errorText); });
    // Comes after the lambda above has copied the password; wiped earlier, an unusable password
    // would be remembered.
    WipeText(password);
    mailbox.Queue([this] { SetSignInControlsEnabled(true, false); });
    // Posted last, so the queued save and the re-enabled button come before a result that may
    // close the dialog.
    mailbox.Post(WM_LOGIN_RESULT, LoginResultParam(result), 0);
}

// The request is ignored while the countdown runs. It uses the account of the last sign-in
// attempt, which is the one the service asked a code for.
void CLoginDlg::StartCodeRequest()
{
    if (m_codeCountdown > 0)
        return;
    auto work = [this, account = m_account](CWorkerMailbox& mailbox) { RequestCodeThread(mailbox, account); };
    if (!StartWorker(m_threads, s_codeRequestRunning, m_mailbox, std::move(work)))
        ShowMessage(kCodeRequestNetworkError);
}

void CLoginDlg::RequestCodeThread(CWorkerMailbox& mailbox, const std::string& account)
{
    mailbox.Queue([this] { ShowMessage(""); });
    std::string errorText;
    const bool sent =
        CallOr(false, [&] { return GetWebApiClient().SendConfirmLoginCode(account, errorText); });
    if (sent)
        mailbox.Queue([this] { StartCountdown(); });
    else
        mailbox.Queue([this, errorText] { ShowMessage(errorText); });
}

void CLoginDlg::StartCountdown()
{
    // Stops a countdown that may still be running, so the new one starts with a full second.
    KillTimer(GetHWND(), kCountdownTimer);
    m_codeCountdown = kCodeWaitSeconds;
    SetTimer(GetHWND(), kCountdownTimer, 1000, nullptr);
    if (CControlUI* label = m_pm.FindControl(L"getVerificationCodeLabel")) {
        // The 60 is written out here and has to change together with kCodeWaitSeconds.
        label->SetText(L"重新获取60s");
        label->SetVisible(true);
    }
    if (CControlUI* button = m_pm.FindControl(L"getVerificationCode"))
        button->SetVisible(false);
}

// The first tick shows 59. The sixtieth brings the count to 0, stops the timer and swaps the label
// for the button, and from then on StartCodeRequest accepts a click again.
void CLoginDlg::CountdownTick()
{
    --m_codeCountdown;
    CControlUI* label = m_pm.FindControl(L"getVerificationCodeLabel");
    if (label)
        label->SetText(L"重新获取" + std::to_wstring(m_codeCountdown) + L"s");
    if (m_codeCountdown >= 1)
        return;
    KillTimer(GetHWND(), kCountdownTimer);
    if (label)
        label->SetVisible(false);
    if (CControlUI* button = m_pm.FindControl(L"getVerificationCode"))
        button->SetVisible(true);
}

// The QR window runs on the dialog's own thread, since the dialog owns it; only the token check
// goes to a worker.
void CLoginDlg::StartScansign()
{
    const ScansignResult scan = RunScansign(GetHWND());
    if (!scan.loaded) {
        // Owned by the dialog: a sign-in that closes the dialog meanwhile takes the hint with it.
        ShowHint(L"加载scansign.dll失败!", L"提示", GetHWND());
        return;
    }
    if (scan.token.empty())
        return;
    std::string token;
    WideToAnsi(scan.token, token);
    auto work = [this, token](CWorkerMailbox& mailbox) { ScansignLoginThread(mailbox, token); };
    if (!StartWorker(m_threads, s_scansignRunning, m_mailbox, std::move(work)))
        ShowMessage(kSignInNetworkError);
}

// Unlike LoginThread it disables the edits too and enables everything again only on failure, as a
// success closes the dialog.
void CLoginDlg::ScansignLoginThread(CWorkerMailbox& mailbox, const std::string& token)
{
    mailbox.Queue([this] {
        ShowMessage("");
        SetSignInControlsEnabled(false, true);
    });
    std::string errorText;
    const int result = CallOr(-1, [&] { return GetWebApiClient().CheckScanToken(token, errorText); });
    if (result == 200) {
        mailbox.Queue([this] {
            // No account was typed on this road, so a fixed text takes its place; nothing is saved
            // for the next start.
            m_account = "微信登陆";
            WipeText(m_password);
        });
    } else {
        mailbox.Queue([this, errorText] {
            SetSignInControlsEnabled(true, true);
            ShowMessage(errorText);
        });
    }
    mailbox.Post(WM_LOGIN_RESULT, LoginResultParam(result), 0);
}

// Without withEdits the edits keep their state. LoginThread relies on this: enabling them after a
// code sign-in would unlock the account that SwitchToCodeLogin locked.
void CLoginDlg::SetSignInControlsEnabled(bool enabled, bool withEdits)
{
    if (CControlUI* login = m_pm.FindControl(L"btnLogin"))
        login->SetEnabled(enabled);
    if (!withEdits)
        return;
    if (m_accountEdit)
        m_accountEdit->SetEnabled(enabled);
    if (m_passwordEdit)
        m_passwordEdit->SetEnabled(enabled);
}

// The password row is only hidden and keeps its text, because StartSignIn still reads it and sends
// it along with the code. The account is locked so that it stays the one the code is for.
void CLoginDlg::SwitchToCodeLogin()
{
    const std::pair<const wchar_t*, bool> visibility[] = {
        {L"HorizPassword", false},
        {L"HorizVerificationCode", true},
        {L"getVerificationCodeLabel", false},
        {L"getVerificationCode", true},
    };
    for (const auto& [name, visible] : visibility) {
        if (CControlUI* control = m_pm.FindControl(name))
            control->SetVisible(visible);
    }
    if (m_accountEdit)
        m_accountEdit->SetEnabled(false);
}

// Must run on the dialog's thread. Empty text hides the row and shrinks the window back to
// kHeight.
void CLoginDlg::ShowMessage(const std::string& text)
{
    if (CControlUI* row = m_pm.FindControl(L"loginTitle"))
        row->SetVisible(!text.empty());
    // SWP_NOMOVE makes the two zeros count for nothing: only the size changes.
    SetWindowPos(GetHWND(), nullptr, 0, 0, kWidth, text.empty() ? kHeight : kHeightWithMessage,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (CControlUI* icon = m_pm.FindControl(L"btn_icon_logico")) {
        icon->SetBkImage(L"images\\hint.png");
        icon->SetVisible(true);
    }
    auto* message = dynamic_cast<CLabelUI*>(m_pm.FindControl(L"btn_icon_logTitile"));
    if (!message)
        return;
    message->SetText(AnsiToWideString(text));
    const std::string host = HostOf(GetSettings().productUrl);
    // A text that names the product site's host becomes a clickable link. The check for an empty
    // host is needed because find reports an empty string as found in any text, which would turn
    // every message into a link.
    const bool isLink = !host.empty() && text.find(host) != std::string::npos;
    message->SetEnabled(isLink);
    if (isLink) {
        message->SetAttribute(L"font", L"5");
    } else {
        // Plain messages are shown on a disabled label, so their colour has to be set as the
        // disabled one.
        message->SetDisabledTextColor(0xFF0000);
        message->SetAttribute(L"font", L"0");
    }
}

// Called on each hover tick; it works out every visible row afresh and keeps no state between
// ticks.
void CLoginDlg::UpdateHoverVisuals()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(GetHWND(), &cursor);
    struct Row {
        const wchar_t* row;
        CControlUI* edit;
        const wchar_t* hint;
        CControlUI* underline;
        CControlUI* icon;
        const wchar_t* focusImage;
        const wchar_t* normalImage;
        const wchar_t* shownWhile;
    };
    const Row rows[] = {
        {L"user_account_info", m_accountEdit, kAccountHint, m_accountUnderline, m_accountIcon,
         L"images\\icon_user_focus.png", L"images\\icon_user_normal.png", nullptr},
        {L"user_psd_info", m_passwordEdit, L"密码", m_passwordUnderline, m_passwordIcon,
         L"images\\icon_password_focus.png", L"images\\icon_password_normal.png", L"HorizPassword"},
        {L"user_vc_info", m_codeEdit, L"输入验证码", m_passwordUnderline, m_codeIcon,
         L"images\\icon_password_focus.png", L"images\\icon_password_normal.png",
         L"HorizVerificationCode"},
    };
    for (const Row& row : rows) {
        // The password and code rows share one underline. Skipping the row whose container is
        // hidden keeps it from overwriting the colour set for the visible one.
        if (row.shownWhile) {
            CControlUI* container = m_pm.FindControl(row.shownWhile);
            if (!container || !container->IsVisible())
                continue;
        }
        CControlUI* area = m_pm.FindControl(row.row);
        if (!area)
            continue;
        RECT hot = area->GetPos();
        // Stretches the hot area 2 pixels down: for a row ending at 100, a cursor at y 101 still
        // counts as inside.
        hot.bottom += 2;
        // A row with typed text stays highlighted after the cursor leaves it.
        const bool active = PtInRect(&hot, cursor) || HasTypedText(row.edit, row.hint);
        if (row.underline)
            row.underline->SetAttribute(L"bkcolor", active ? kActiveUnderline : kIdleUnderline);
        if (row.icon)
            row.icon->SetBkImage(active ? row.focusImage : row.normalImage);
    }
}

LRESULT CLoginDlg::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kHoverTimer) {
            UpdateHoverVisuals();
            handled = true;
            return 0;
        }
        if (wParam == kCountdownTimer)
            CountdownTick();
        break;
    case WM_KEYDOWN:
        // Tab is handled only from the account to the password; elsewhere it is left to the base
        // class.
        if (wParam == VK_TAB && m_accountEdit && m_passwordEdit && m_accountEdit->IsFocused()) {
            m_passwordEdit->SetFocus();
            handled = true;
        } else if (wParam == VK_RETURN) {
            StartSignIn();
        }
        break;
    case WM_LOGIN_WORKER_ACTIONS:
        // This is the dialog's thread, where the workers' lambdas may use controls and members.
        m_mailbox->RunQueued();
        handled = true;
        return 0;
    case WM_LOGIN_RESULT:
        OnLoginResult(static_cast<int>(wParam));
        break;
    case WM_LOGIN_ABORT:
        Abort();
        break;
    case WM_DESTROY:
        // A layout that failed to load ends the window before Init made the mailbox.
        if (m_mailbox)
            m_mailbox->Close();
        break;
    default:
        break;
    }
    return IWindowBase::MessageHandler(message, wParam, lParam, handled);
}

// Other codes leave the dialog open as it is; the worker has already queued the error text.
void CLoginDlg::OnLoginResult(int result)
{
    if (result == 1) {
        // Set before closing, because the caller reads it once the modal loop ends.
        m_signedIn = 1;
        CloseDialog();
    } else if (result == 405) {
        m_signedIn = 0;
        SwitchToCodeLogin();
    } else if (result == 408) {
        OpenInBrowser(QrSignInPage());
    }
}

// Stops the helper process and removes its service before closing. m_signedIn is not touched, so
// an abort does not count as a sign-in.
void CLoginDlg::Abort()
{
    KillProcessInExeDir(L"TXLTightVNCAdapter.exe");
    RemoveService(L"TXLTightVncServer");
    CloseDialog();
}
