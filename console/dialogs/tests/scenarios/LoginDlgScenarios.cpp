// The sign-in dialog driven like an operator would, against the stand-in web service.
// console_login_test.py runs one case at a time after scripting the service for it, and checks
// what reached the service afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "LoginDlg.h"
#include "Registry.h"
#include "SavedRegistryValues.h"
#include "SettingsStore.h"
#include "TextConvert.h"
#include "UITestApi.h"
#include "WindowMessages.h"

using namespace UiLib;

namespace {
// Drives a real CLoginDlg through its named controls and checks the outcome in the window, in the
// dialog's members and in these remembered settings. The fixture empties the settings, a case
// writes the ones it needs, and Open then creates the dialog; that order matters because the
// dialog fills its fields and decides on automatic sign-in as it opens. Sign-ins finish later, so
// cases pump messages until the window closes, a control shows or a message appears. Success is a
// closed window with m_signedIn at 1; the dialog object outlives its window, so its members can
// still be read then.
const wchar_t* const kRememberedNames[] = {L"usrenameMgr", L"PassWordMgr", L"RemberPsd",
                                           L"RemberAutoLogin"};

// The result of ReadSetting is ignored, so a failed read is not reported here; callers compare the
// text alone.
std::string Remembered(const wchar_t* name)
{
    std::string value;
    ReadSetting(value, name, false);
    return value;
}

void Remember(const wchar_t* name, const std::string& value)
{
    // For an empty value the result of the write does not matter, as in the NoPassword row; a
    // failed write of real text is reported. The ASSERT leaves just this helper, and the calling
    // case goes on.
    ASSERT_TRUE(WriteSetting(name, value) || value.empty());
}

// Each case starts without a remembered sign-in and leaves the values as it found them.
class LoginDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // m_saved is constructed with the fixture, before SetUp runs, so it comes ahead of this
        // clearing.
        for (const wchar_t* name : kRememberedNames)
            WriteSetting(name, "");
    }

    void TearDown() override
    {
        // Both tests are needed: a case may have reset m_dialog itself, and after a successful
        // sign-in the window is already gone.
        if (m_dialog && IsWindow(m_window))
            DestroyWindow(m_window);
        // Handles what the closing left in the queue while m_dialog still exists; members are
        // destroyed after TearDown.
        Testing::PumpMessages(50);
    }

    void Open(bool noAutoLogin = false)
    {
        m_dialog = std::make_unique<CLoginDlg>();
        // Has to be set before Create, since a remembered sign-in may start as the window opens.
        m_dialog->m_noAutoLogin = noAutoLogin ? 1 : 0;
        m_window = m_dialog->Create(nullptr, L"Tarvo控制台", 0x96C80000, WS_EX_WINDOWEDGE,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
        ASSERT_NE(nullptr, m_window);
    }

    // Needs a live window. Once the dialog has closed, cases read m_dialog's members instead.
    CControlUI* Control(const wchar_t* name) { return Testing::FindControl(m_window, name); }
    std::wstring Text(const wchar_t* name) { return Control(name)->GetText(); }
    bool Selected(const wchar_t* name)
    {
        // The cast is unchecked, so name must belong to a COptionUI.
        return static_cast<COptionUI*>(Control(name))->IsSelected();
    }
    bool Shown(const wchar_t* name) { return Control(name)->IsVisible(); }

    bool WaitUntilClosed(DWORD ms)
    {
        // The lambda captures nothing and gets the window through the void pointer. True as soon
        // as the window is gone, false when the time runs out first.
        return Testing::PumpUntil([](void* window) { return !IsWindow(static_cast<HWND>(window)); },
                                  m_window, ms);
    }
    bool WaitUntilShown(const wchar_t* name, DWORD ms)
    {
        // Looked up once, before the wait, so the control must already exist, even if hidden.
        m_waitedFor = Control(name);
        return Testing::PumpUntil(
            [](void* control) { return static_cast<CControlUI*>(control)->IsVisible(); },
            m_waitedFor, ms);
    }
    // Any non-empty text ends the wait, so a message left from an earlier step would satisfy it at
    // once.
    bool WaitForMessage(DWORD ms)
    {
        m_waitedFor = Control(L"btn_icon_logTitile");
        return Testing::PumpUntil(
            [](void* control) { return !static_cast<CControlUI*>(control)->GetText().empty(); },
            m_waitedFor, ms);
    }
    int WindowHeight()
    {
        RECT rc = {};
        GetWindowRect(m_window, &rc);
        // 0 if the window is gone, because rc starts zeroed and a failed GetWindowRect does not
        // fill it.
        return rc.bottom - rc.top;
    }
    // Starts the sign-in without waiting for its outcome; the caller picks the wait that fits what
    // it expects.
    void SignInWith(const std::wstring& account, const std::wstring& password)
    {
        ASSERT_TRUE(Testing::TypeText(m_window, L"edtAccount", account));
        ASSERT_TRUE(Testing::TypeText(m_window, L"edtPassword", password));
        ASSERT_TRUE(Testing::Click(m_window, L"btnLogin"));
    }

    // Declared first: put back only once the dialog is gone.
    CSavedRegistryValues m_saved{kSettingsStoreKey, {std::begin(kRememberedNames), std::end(kRememberedNames)}};
    std::unique_ptr<CLoginDlg> m_dialog;
    // Kept apart from the dialog so that IsWindow can still be asked after it has closed.
    HWND m_window = nullptr;
    CControlUI* m_waitedFor = nullptr;
};

// One row of the start-up table: the label, then five values for the state before opening, then
// five for what the dialog must show and do.
struct InitCase {
    const char* label;
    const char* account;
    const char* password;
    const char* rememberPassword;
    const char* autoLogin;
    bool noAutoLogin;
    const wchar_t* shownAccount;
    const wchar_t* shownPassword;
    bool rememberSelected;
    bool autoSelected;
    bool signsIn;
};

class LoginDlgInitTest : public LoginDlgTest, public testing::WithParamInterface<InitCase> {};

// The settings depend on one another. In NoRemember the stored password stays out of the field and
// both boxes are clear although automatic sign-in is stored as "1". In NoPassword the remember box
// stays selected but automatic sign-in does not. In NoAccount the stored password is not shown
// either.
TEST_P(LoginDlgInitTest, RegistryStateDecidesFieldsBoxesAndAutoLogin)
{
    const InitCase& c = GetParam();
    Remember(L"usrenameMgr", c.account);
    Remember(L"PassWordMgr", c.password);
    Remember(L"RemberPsd", c.rememberPassword);
    Remember(L"RemberAutoLogin", c.autoLogin);
    Open(c.noAutoLogin);

    EXPECT_EQ(c.shownAccount, Text(L"edtAccount"));
    EXPECT_EQ(c.shownPassword, Text(L"edtPassword"));
    EXPECT_EQ(c.rememberSelected, Selected(L"chkRemberPsd"));
    EXPECT_EQ(c.autoSelected, Selected(L"chkRemberAutoLogin"));
    // A case that signs in returns as soon as the window closes. The others wait out the full 1500
    // ms to show that it stays open.
    EXPECT_EQ(c.signsIn, WaitUntilClosed(c.signsIn ? 15000 : 1500));
    EXPECT_EQ(c.signsIn ? 1 : 0, m_dialog->m_signedIn);
    // In NoPassword the account is shown in its field, yet m_account must stay empty: showing a
    // remembered account does not hand it on.
    if (!c.signsIn && std::string(c.password).empty()) {
        EXPECT_EQ("", m_dialog->m_account);
    }
}

// The label becomes the end of the test's name, which lets one row be run alone. Labels must
// therefore be unique and made of characters that test names allow.
INSTANTIATE_TEST_SUITE_P(
    States, LoginDlgInitTest,
    testing::Values(
        InitCase{"AutoLogin", "13800000001", "InitPass01", "1", "1", false, L"13800000001",
                 L"InitPass01", true, true, true},
        InitCase{"Forbidden", "13800000001", "InitPass01", "1", "1", true, L"13800000001",
                 L"InitPass01", true, true, false},
        InitCase{"NoRemember", "13800000001", "InitPass01", "0", "1", false, L"13800000001", L"",
                 false, false, false},
        InitCase{"NoPassword", "13800000001", "", "1", "1", false, L"13800000001", L"", true,
                 false, false},
        InitCase{"NoAccount", "", "InitPass01", "1", "1", false, L"", L"", true, false, false},
        InitCase{"RememberOnly", "13800000001", "InitPass01", "1", "0", false, L"13800000001",
                 L"InitPass01", true, false, false}),
    [](const testing::TestParamInfo<InitCase>& info) { return std::string(info.param.label); });

TEST_F(LoginDlgTest, UnreadablePasswordCountsAsEmpty)
{
    // Everything else for an automatic sign-in is in place, so the password is the one thing that
    // can hold it back. The expected result matches the NoPassword row.
    Remember(L"usrenameMgr", "13800000001");
    Remember(L"RemberPsd", "1");
    Remember(L"RemberAutoLogin", "1");
    // Protected for nobody and not in the older form either.
    ASSERT_TRUE(WriteRegString(L"bm90IGEgc2V0dGluZw", kSettingsStoreKey, HKEY_LOCAL_MACHINE,
                               L"PassWordMgr"));
    Open();
    EXPECT_EQ(L"13800000001", Text(L"edtAccount"));
    EXPECT_EQ(L"", Text(L"edtPassword"));
    EXPECT_FALSE(Selected(L"chkRemberAutoLogin"));
    EXPECT_FALSE(WaitUntilClosed(1500));
}

TEST_F(LoginDlgTest, ClearingTheBoxesForgetsPasswordAndAutoLogin)
{
    Remember(L"usrenameMgr", "13800000001");
    Remember(L"PassWordMgr", "InitPass01");
    Remember(L"RemberPsd", "1");
    Remember(L"RemberAutoLogin", "1");
    // With this state the dialog would sign in by itself and close, so automatic sign-in is held
    // off to leave time for the clicks.
    Open(true);

    ASSERT_TRUE(Testing::Click(m_window, L"chkRemberAutoLogin"));
    EXPECT_FALSE(Selected(L"chkRemberAutoLogin"));
    EXPECT_TRUE(Selected(L"chkRemberPsd"));
    // Clearing a box is written at once, without a sign-in, and clearing this one leaves the
    // password stored.
    EXPECT_EQ("0", Remembered(L"RemberAutoLogin"));
    EXPECT_EQ("InitPass01", Remembered(L"PassWordMgr"));

    // Selected again so that the next click, on the remember box, has both boxes to clear.
    ASSERT_TRUE(Testing::Click(m_window, L"chkRemberAutoLogin"));
    ASSERT_TRUE(Testing::Click(m_window, L"chkRemberPsd"));
    EXPECT_FALSE(Selected(L"chkRemberPsd"));
    EXPECT_FALSE(Selected(L"chkRemberAutoLogin"));
    EXPECT_EQ("", Remembered(L"PassWordMgr"));
    EXPECT_EQ("0", Remembered(L"RemberPsd"));
    EXPECT_EQ("0", Remembered(L"RemberAutoLogin"));
    EXPECT_EQ("13800000001", Remembered(L"usrenameMgr"));
}

TEST_F(LoginDlgTest, SettingAutoLoginAlsoSelectsRememberPasswordWithoutWriting)
{
    Open();
    ASSERT_TRUE(Testing::Click(m_window, L"chkRemberAutoLogin"));
    EXPECT_TRUE(Selected(L"chkRemberAutoLogin"));
    EXPECT_TRUE(Selected(L"chkRemberPsd"));
    // Still empty as SetUp left them: selecting a box is stored with a successful sign-in, whereas
    // clearing one is stored immediately.
    EXPECT_EQ("", Remembered(L"RemberPsd"));
    EXPECT_EQ("", Remembered(L"RemberAutoLogin"));
}

// The account goes on to the main window; the password is stored protected and forgotten by the
// dialog, whose successor needs it no more.
TEST_F(LoginDlgTest, SuccessRemembersAccountAndPasswordWhenAsked)
{
    Open();
    // This one click accounts for both flags stored as "1" below, because it selects the remember
    // box too.
    ASSERT_TRUE(Testing::Click(m_window, L"chkRemberAutoLogin"));
    SignInWith(L"13800000002", L"SecretPass02");
    ASSERT_TRUE(WaitUntilClosed(15000));
    EXPECT_EQ(1, m_dialog->m_signedIn);
    EXPECT_EQ("13800000002", m_dialog->m_account);
    EXPECT_EQ("", m_dialog->m_password);
    EXPECT_EQ("13800000002", Remembered(L"usrenameMgr"));
    EXPECT_EQ("SecretPass02", Remembered(L"PassWordMgr"));
    EXPECT_EQ("1", Remembered(L"RemberPsd"));
    EXPECT_EQ("1", Remembered(L"RemberAutoLogin"));
}

TEST_F(LoginDlgTest, ReturnKeyInThePasswordSignsIn)
{
    Open();
    ASSERT_TRUE(Testing::TypeText(m_window, L"edtAccount", L"13800000011"));
    ASSERT_TRUE(Testing::TypeText(m_window, L"edtPassword", L"SecretPass11"));
    // To the password's own window: while other programs' windows come and go, this dialog may
    // not keep the keyboard focus.
    Testing::PostKey(static_cast<CEditUI*>(Control(L"edtPassword"))->GetNativeWindow(), VK_RETURN);
    ASSERT_TRUE(WaitUntilClosed(15000));
    EXPECT_EQ(1, m_dialog->m_signedIn);
    EXPECT_EQ("13800000011", m_dialog->m_account);
}

TEST_F(LoginDlgTest, SuccessWithoutRememberingClearsTheStoredPassword)
{
    // An old password is stored first, so that finding it empty afterwards proves it was cleared.
    Remember(L"PassWordMgr", "OldPass03");
    Open();
    SignInWith(L"13800000003", L"SecretPass03");
    ASSERT_TRUE(WaitUntilClosed(15000));
    EXPECT_EQ(1, m_dialog->m_signedIn);
    EXPECT_EQ("13800000003", Remembered(L"usrenameMgr"));
    EXPECT_EQ("", Remembered(L"PassWordMgr"));
    // "0" and not the empty text from SetUp: a successful sign-in writes the flags even when the
    // boxes are clear.
    EXPECT_EQ("0", Remembered(L"RemberPsd"));
    EXPECT_EQ("0", Remembered(L"RemberAutoLogin"));
}

TEST_F(LoginDlgTest, EmptyFieldsAskBeforeAnyRequest)
{
    Open();
    ASSERT_TRUE(Testing::Click(m_window, L"btnLogin"));
    // With both fields empty the account is asked for first; the password is asked for once an
    // account is there.
    EXPECT_EQ(L"请输入账号后再登录", Text(L"btn_icon_logTitile"));
    EXPECT_TRUE(Shown(L"loginTitle"));
    EXPECT_EQ(365, WindowHeight());
    ASSERT_TRUE(Testing::TypeText(m_window, L"edtAccount", L"13800000004"));
    ASSERT_TRUE(Testing::Click(m_window, L"btnLogin"));
    EXPECT_EQ(L"请输入密码后再登录", Text(L"btn_icon_logTitile"));
    // Gives a sign-in started by mistake time to close the window.
    Testing::PumpMessages(500);
    EXPECT_TRUE(IsWindow(m_window));
}

TEST_F(LoginDlgTest, RefusalShowsTheServiceTextAndKeepsTheDialog)
{
    // A different account from the one typed below, so that a refused sign-in overwriting it would
    // show.
    Remember(L"usrenameMgr", "13800000009");
    Open();
    SignInWith(L"13800000005", L"WrongPass05");
    ASSERT_TRUE(WaitForMessage(15000));
    EXPECT_EQ(L"密码错误", Text(L"btn_icon_logTitile"));
    // Disabled means plain text here; PagesOpenInTheSystemBrowser covers the message that can be
    // clicked.
    EXPECT_FALSE(Control(L"btn_icon_logTitile")->IsEnabled());
    EXPECT_EQ(365, WindowHeight());
    Testing::PumpMessages(300);
    EXPECT_TRUE(Control(L"btnLogin")->IsEnabled());
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_EQ(0, m_dialog->m_signedIn);
    EXPECT_EQ("13800000009", Remembered(L"usrenameMgr"));
}

TEST_F(LoginDlgTest, ServiceAsksForCodeThenCodeSignInSucceeds)
{
    Open();
    SignInWith(L"13800000006", L"SecretPass06");
    ASSERT_TRUE(WaitUntilShown(L"HorizVerificationCode", 15000));
    EXPECT_FALSE(Shown(L"HorizPassword"));
    EXPECT_TRUE(Shown(L"getVerificationCode"));
    EXPECT_FALSE(Shown(L"getVerificationCodeLabel"));
    // The account can no longer be changed while its code is awaited.
    EXPECT_FALSE(Control(L"edtAccount")->IsEnabled());

    ASSERT_TRUE(Testing::Click(m_window, L"getVerificationCode"));
    ASSERT_TRUE(WaitUntilShown(L"getVerificationCodeLabel", 15000));
    // Read straight after the label appears: the first tick would bring the count to 59.
    EXPECT_EQ(L"重新获取60s", Text(L"getVerificationCodeLabel"));
    EXPECT_FALSE(Shown(L"getVerificationCode"));
    EXPECT_EQ(60, m_dialog->m_codeCountdown);

    ASSERT_TRUE(Testing::TypeText(m_window, L"edtVerificationCode", L"246810"));
    ASSERT_TRUE(Testing::Click(m_window, L"btnLogin"));
    ASSERT_TRUE(WaitUntilClosed(15000));
    EXPECT_EQ(1, m_dialog->m_signedIn);
    EXPECT_EQ("13800000006", m_dialog->m_account);
}

TEST_F(LoginDlgTest, AutoLoginAskedForCodeRequestsItForTheRememberedAccount)
{
    Remember(L"usrenameMgr", "13800000012");
    Remember(L"PassWordMgr", "SecretPass12");
    Remember(L"RemberPsd", "1");
    Remember(L"RemberAutoLogin", "1");
    // Nothing is typed in this case. Opening the dialog starts the sign-in, and the code request
    // has to work from the remembered account.
    Open();
    ASSERT_TRUE(WaitUntilShown(L"HorizVerificationCode", 15000));
    ASSERT_TRUE(Testing::Click(m_window, L"getVerificationCode"));
    ASSERT_TRUE(WaitUntilShown(L"getVerificationCodeLabel", 15000));
    EXPECT_EQ(0, m_dialog->m_signedIn);
}

TEST_F(LoginDlgTest, CodeButtonReturnsAfterSixtySeconds)
{
    Open();
    SignInWith(L"13800000007", L"SecretPass07");
    ASSERT_TRUE(WaitUntilShown(L"HorizVerificationCode", 15000));
    ASSERT_TRUE(Testing::Click(m_window, L"getVerificationCode"));
    ASSERT_TRUE(WaitUntilShown(L"getVerificationCodeLabel", 15000));
    KillTimer(m_window, 2);  // ticks are sent by hand below
    // 59 ticks bring the count from 60 to 1 with the label still showing; the tick after the loop
    // brings it to 0 and the button back. A real tick in between would put the count one off,
    // hence the stopped timer.
    for (int tick = 1; tick < 60; ++tick)
        SendMessageW(m_window, WM_TIMER, 2, 0);
    EXPECT_EQ(L"重新获取1s", Text(L"getVerificationCodeLabel"));
    EXPECT_TRUE(Shown(L"getVerificationCodeLabel"));
    SendMessageW(m_window, WM_TIMER, 2, 0);
    EXPECT_FALSE(Shown(L"getVerificationCodeLabel"));
    EXPECT_TRUE(Shown(L"getVerificationCode"));
    EXPECT_EQ(0, m_dialog->m_codeCountdown);
}

TEST_F(LoginDlgTest, QrLibraryTokenSignsInWithoutWritingSettings)
{
    Open();
    ASSERT_TRUE(Testing::Click(m_window, L"scansign"));
    ASSERT_TRUE(WaitUntilClosed(15000));
    EXPECT_EQ(1, m_dialog->m_signedIn);
    // A fixed text stands in for the account, as this way of signing in has no typed one.
    EXPECT_EQ("微信登陆", m_dialog->m_account);
    EXPECT_EQ("", m_dialog->m_password);
    EXPECT_EQ("", Remembered(L"usrenameMgr"));
    EXPECT_EQ("", Remembered(L"RemberPsd"));
}

// The real QR library against the stand-in service's QR page; console_login_test.py arms the scan
// that the page waits for (a redirect on to the portal's sign-in address) before each case.
TEST_F(LoginDlgTest, QrPageTokenSignsIn)
{
    Open();
    ASSERT_TRUE(Testing::Click(m_window, L"scansign"));  // back once the QR window has closed
    ASSERT_TRUE(WaitUntilClosed(15000));
    EXPECT_EQ(1, m_dialog->m_signedIn);
    EXPECT_EQ("微信登陆", m_dialog->m_account);
    EXPECT_EQ("", m_dialog->m_password);
}

TEST_F(LoginDlgTest, QrPageTokenThatDoesNotFitKeepsTheDialog)
{
    Open();
    ASSERT_TRUE(Testing::Click(m_window, L"scansign"));
    // Click has returned, so the QR window must already be gone; the pumping that follows leaves
    // time for a late result.
    EXPECT_EQ(nullptr, UiLib::Testing::FindProcessWindow(L"third_login_window"));
    Testing::PumpMessages(1000);
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_EQ(0, m_dialog->m_signedIn);
}

// Once the QR page shows, clicks the QR window's close button like the operator; false (after
// closing the window otherwise, so that the case fails instead of hanging) when it never showed.
bool CloseQrWindowOnceThePageShows()
{
    // At most 300 rounds of 50 ms, about 15 seconds. The Sleep sits in the loop's step, so
    // continue waits as well.
    for (int i = 0; i < 300; ++i, Sleep(50)) {
        HWND qr = UiLib::Testing::FindProcessWindow(L"third_login_window");
        HWND browser = qr ? FindWindowExW(qr, nullptr, L"DuiLibWebBrowser", nullptr) : nullptr;
        wchar_t title[64] = {};
        // The browser window can exist before its page does, so the title decides when the page
        // counts as shown.
        if (!browser || !GetWindowTextW(browser, title, 64) || std::wstring(title) != L"微信扫码登录")
            continue;
        RECT client = {};
        // The click aims at the button's middle, 14 being half of 29: in a client area 400 wide
        // that is x = 380, y = 19.
        GetClientRect(qr, &client);
        // btnClose: 29 x 29, 5 below the top and 6 from the right edge.
        LPARAM where = MAKELPARAM(client.right - 6 - 14, 5 + 14);
        // Posted, not sent, so this thread does not wait for the window's thread. The move comes
        // first, putting the pointer over the button before the press.
        PostMessageW(qr, WM_MOUSEMOVE, 0, where);
        PostMessageW(qr, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageW(qr, WM_LBUTTONUP, 0, where);
        return true;
    }
    PostMessageW(UiLib::Testing::FindProcessWindow(L"third_login_window"), WM_CLOSE, 0, 0);
    return false;
}

TEST_F(LoginDlgTest, QrWindowClosedByTheOperatorKeepsTheDialog)
{
    Open();
    // Twice: the library is loaded and freed for each press and keeps nothing between them.
    for (int press = 0; press < 2; ++press) {
        bool clicked = false;
        // Click returns only after the QR window has closed, so another thread has to close it.
        std::thread person([&clicked] { clicked = CloseQrWindowOnceThePageShows(); });
        bool pressed = Testing::Click(m_window, L"scansign");
        // Joined before the ASSERT, since leaving the case with a running std::thread would end
        // the process. It also makes the plain bool clicked ready to read.
        person.join();
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(nullptr, UiLib::Testing::FindProcessWindow(L"third_login_window"));
        Testing::PumpMessages(500);
        EXPECT_TRUE(IsWindow(m_window));
        EXPECT_EQ(0, m_dialog->m_signedIn);
    }
}

TEST_F(LoginDlgTest, MissingQrLibraryShowsTheHintOnly)
{
    Open();
    // Atomic because two threads share it.
    std::atomic<bool> hintSeen{false};
    std::thread closer([&hintSeen] {
        // Gives up after 200 rounds of 50 ms, about 10 seconds, so that join returns and the
        // missing hint is reported by the EXPECT below.
        for (int i = 0; i < 200 && !hintSeen; ++i) {
            HWND hint = FindWindowW(L"DlgHint", nullptr);
            if (hint) {
                hintSeen = true;
                PostMessageW(hint, WM_CLOSE, 0, 0);
            }
            Sleep(50);
        }
    });
    ASSERT_TRUE(Testing::Click(m_window, L"scansign"));
    closer.join();
    EXPECT_TRUE(hintSeen);
    Testing::PumpMessages(300);
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_EQ(0, m_dialog->m_signedIn);
}

TEST_F(LoginDlgTest, PagesOpenInTheSystemBrowser)
{
    Open();
    ASSERT_TRUE(Testing::Click(m_window, L"register"));
    ASSERT_TRUE(Testing::Click(m_window, L"forgotpassword"));
    // A result posted by hand before any sign-in has started; the dialog must stay open and still
    // handle the real one below.
    m_dialog->PostMessageW(WM_LOGIN_RESULT, 408, 0);
    // A message naming the product site is a link; with "微信" in it, it leads to the QR page.
    SignInWith(L"13800000010", L"SecretPass10");
    ASSERT_TRUE(WaitForMessage(15000));
    // Enabled is what makes the message clickable, unlike the plain refusal text.
    EXPECT_TRUE(Control(L"btn_icon_logTitile")->IsEnabled());
    ASSERT_TRUE(Testing::Click(m_window, L"btn_icon_logTitile"));
    Testing::PumpMessages(3000);
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_EQ(0, m_dialog->m_signedIn);
}

TEST_F(LoginDlgTest, AbortClosesAsCancelledWhileASignInRuns)
{
    Open();
    SignInWith(L"13800000008", L"SecretPass08");
    // Posted right after the click, while the sign-in is still under way.
    m_dialog->PostMessageW(WM_LOGIN_ABORT, 0, 0);
    // A shorter limit than the 15000 used for sign-ins: closing must not wait for the slow reply.
    ASSERT_TRUE(WaitUntilClosed(3000));
    EXPECT_EQ(0, m_dialog->m_signedIn);
    // The slow sign-in ends after the dialog is gone and must leave it alone.
    m_dialog.reset();
    // Long enough for the late result to arrive with the dialog object gone. Had it been taken as
    // a success, the account would have been stored.
    Testing::PumpMessages(4000);
    EXPECT_EQ("", Remembered(L"usrenameMgr"));
}
}
