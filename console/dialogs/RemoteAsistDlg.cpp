/*
 * Checks a typed remote code and starts the viewer with it. A click reaches StartRemote, which
 * splits the code, validates both halves, builds the relay arguments and launches; a failing step
 * shows its message and leaves the dialog open for another try.
 */
#include "RemoteAsistDlg.h"

#include "CenterWindow.h"
#include "RemoteCode.h"
#include "RemoteToolCommand.h"
#include "StartupContext.h"
#include "TextConvert.h"
#include "WindowSteps.h"

namespace {

// Applies to each half: a machine code of 5 characters passes, one of 4 is refused.
const size_t kMinCodePartLength = 5;
const DWORD kDialogStyle = 0x96CA0000;  // pop-up with caption, system menu and minimise box
const UINT kClosedCode = 1;
const wchar_t kWrongCode[] = L"远程码错误";

}  // namespace

void CRemoteAsistDlg::Init()
{
    IWindowBase::Init();
    UseToolWindowStyle(m_hWnd);
    CenterWindow(m_hWnd);
}

void CRemoteAsistDlg::Notify(UiLib::TNotifyUI& msg)
{
    IWindowBase::Notify(msg);
    if (msg.sType != L"click") {
        return;
    }
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnStartRemote") {
        StartRemote();
    } else if (name == L"btnClose" || name == L"btnCancel") {
        Close(kClosedCode);
    }
}

void CRemoteAsistDlg::StartRemote()
{
    UiLib::CControlUI* edit = m_pm.FindControl(L"edtRemoteCode");
    // A layout without the edit is treated like an empty code.
    const std::wstring typed = edit ? edit->GetText() : std::wstring();
    if (typed.empty()) {
        ShowError(L"远程码不能为空");
        return;
    }
    std::string code, machineCode, password;
    WideToAnsi(typed, code);
    SplitRemoteCode(code, machineCode, password);
    // Both halves must pass before they go into the viewer's command line.
    if (machineCode.size() < kMinCodePartLength || password.size() < kMinCodePartLength ||
        !CheckRemoteValue("machinecode", machineCode) || !CheckRemoteValue("password", password)) {
        ShowError(kWrongCode);
        return;
    }
    std::string arguments;
    if (!RelayViewerArguments(GetRemoteServerIp(), password, machineCode, true, arguments)) {
        // The code passed its check: what is missing is the relay's address.
        ShowError(L"远程服务器地址未就绪,请稍后再试");
        return;
    }
    StartViewer(arguments);
    // Clears the message of an earlier failed try; the dialog itself stays open.
    ShowError(L"");
}

void CRemoteAsistDlg::ShowError(const wchar_t* text)
{
    if (UiLib::CControlUI* label = m_pm.FindControl(L"labErrorMsg")) {
        label->SetText(text);
    }
}

HWND CRemoteAsistDlg::CreateOver(HWND owner)
{
    return Create(owner, L"远程协助", kDialogStyle, 0, 0, 0, 330, 200);
}
