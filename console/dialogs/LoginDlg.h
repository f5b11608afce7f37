/*
 * Declares a dialog whose state belongs to its window's thread, while three worker methods run
 * elsewhere and get copies of what they need. The caller sets the public options before the window
 * is created and reads the results after it closes.
 */
#pragma once
// The sign-in dialog: phone and password, the SMS code when the service asks for one, or a QR
// code. Runs modally before the main window; the entry point reads m_signedIn afterwards.
#include <cstdint>
#include <string>

#include "WindowBase.h"
#include "WorkerMailbox.h"
#include "WorkerThreads.h"

namespace UiLib {
class CControlUI;
class COptionUI;
class CEditUI;
class CLabelUI;
}

class CLoginDlg : public IWindowBase {
public:
    // The dialog keeps a reference, so the given object must outlive it.
    explicit CLoginDlg(IWorkerThreads& threads = DetachedWorkerThreads());
    ~CLoginDlg() override;
    void Init() override;
    const wchar_t* GetLayoutFile() const override { return L"login.xml"; }
    void Notify(UiLib::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // Read once during Init, so it has to be set before the window is created; nonzero holds back
    // the automatic sign-in.
    uint8_t m_noAutoLogin = 0;
    uint8_t m_signedIn = 0;
    // Seconds until another code may be requested; above 0, requests are ignored.
    int m_codeCountdown = 0;
    std::string m_account;
    // Wiped when the dialog closes and again in the destructor.
    std::string m_password;

private:
    void FindControls();
    void LoadRememberedValues();
    void OnClick(const std::wstring& name);
    void OnRememberPasswordClick();
    void OnAutoLoginClick();
    void OnLoginResult(int result);
    void Abort();
    void CloseDialog();

    void StartSignIn();
    void StartLoginThread();
    void StartCodeRequest();
    void StartScansign();
    void SwitchToCodeLogin();
    void ShowMessage(const std::string& text);
    void SetSignInControlsEnabled(bool enabled, bool withEdits);
    void StartCountdown();
    void CountdownTick();
    void UpdateHoverVisuals();
    void ColourUnderlines();

    // Worker threads: they reach the dialog only through actions queued to the mailbox.
    void LoginThread(CWorkerMailbox& mailbox, const std::string& account, std::string& password,
                     const std::string& code);
    void RequestCodeThread(CWorkerMailbox& mailbox, const std::string& account);
    void ScansignLoginThread(CWorkerMailbox& mailbox, const std::string& token);

    IWorkerThreads& m_threads;
    // Shared with running workers; null until Init.
    WorkerMailboxPtr m_mailbox;
    // The control pointers below are filled by FindControls and stay null for controls the layout
    // lacks.
    UiLib::COptionUI* m_rememberPassword = nullptr;
    UiLib::COptionUI* m_autoLogin = nullptr;
    UiLib::CControlUI* m_accountEdit = nullptr;
    UiLib::CControlUI* m_passwordEdit = nullptr;
    UiLib::CControlUI* m_codeEdit = nullptr;
    UiLib::CControlUI* m_accountUnderline = nullptr;
    UiLib::CControlUI* m_passwordUnderline = nullptr;
    UiLib::CControlUI* m_accountIcon = nullptr;
    UiLib::CControlUI* m_passwordIcon = nullptr;
    UiLib::CControlUI* m_codeIcon = nullptr;
};
