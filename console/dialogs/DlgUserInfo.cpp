/*
 * Runs the account pop-up from its creation to its own deletion. A timer watches the cursor and
 * closes the window once it is outside the watched area, while clicks are passed to the main
 * window as messages. Switching account closes the main window first and then starts a new
 * instance, by which time this object may be gone.
 */
#include "DlgUserInfo.h"

#include "CenterWindow.h"
#include "Processes.h"
#include "WindowMessages.h"
#include "WindowSteps.h"

namespace {

constexpr UINT_PTR kCursorTimer = 3;
constexpr UINT kLogoutCode = 1000;
// Switching account closes the main window, which takes this owned pop-up with it: the switch runs
// from its own message, not from inside the click's notification.
constexpr UINT kSwitchAccountMessage = WM_APP + 1;

}  // namespace

bool DlgUserInfo::IsInWatchedArea(POINT cursor, const RECT& popup, const RECT& mainWindow)
{
    // A main window with left 100, top 50 and bottom 800 gives x from 100 to 159 and y from 700 to
    // 799, as PtInRect leaves out the right and bottom edges.
    RECT strip = {mainWindow.left, mainWindow.top + 650, mainWindow.left + 60, mainWindow.bottom};
    return PtInRect(&popup, cursor) || PtInRect(&strip, cursor);
}

LRESULT DlgUserInfo::OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    UseToolWindowStyle(m_hWnd);
    return IWindowBase::OnCreate(message, wParam, lParam, handled);
}

void DlgUserInfo::Init()
{
    IWindowBase::Init();
    // From here OnFinalMessage deletes the object, so it must have been allocated with new.
    m_freesItself = true;
    CenterWindow(m_hWnd);
    SetTimer(m_hWnd, kCursorTimer, 1000, nullptr);
    m_lblUID = m_pm.FindControl(L"lblUID");
}

LRESULT DlgUserInfo::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (message == WM_TIMER && wParam == kCursorTimer) {
        CheckCursor();
    } else if (message == kSwitchAccountMessage) {
        handled = true;
        SwitchAccount();  // may free this object: nothing of it is touched afterwards
        return 0;
    }
    return IWindowBase::HandleCustomMessage(message, wParam, lParam, handled);
}

void DlgUserInfo::CheckCursor()
{
    POINT cursor;
    GetCursorPos(&cursor);
    RECT popup;
    GetWindowRect(m_hWnd, &popup);
    // Without an owner the rectangle stays zero; the strip's bottom then lies above its top,
    // contains no point, and only the pop-up itself counts.
    RECT mainWindow = {};
    if (HWND parent = GetWindow(m_hWnd, GW_OWNER)) {
        GetWindowRect(parent, &mainWindow);
    }
    if (!IsInWatchedArea(cursor, popup, mainWindow)) {
        // Stopped first, so that no later tick posts a second close.
        KillTimer(m_hWnd, kCursorTimer);
        PostMessageW(WM_CLOSE);
    }
}

bool DlgUserInfo::ResponseDefaultKeyEvent(WPARAM key) { return SwallowReturnCloseOnEscape(*this, key); }

void DlgUserInfo::Notify(UiLib::TNotifyUI& msg)
{
    IWindowBase::Notify(msg);
    if (msg.sType != L"click") {
        return;
    }
    const std::wstring& name = msg.pSender->GetName();
    HWND parent = GetWindow(m_hWnd, GW_OWNER);
    if (name == L"btnLogout") {
        // Without a main window the logout click does nothing and the pop-up stays open.
        if (m_mainWnd) {
            ::PostMessageW(m_mainWnd, WM_CLOSE, 0, 0);
            Close(kLogoutCode);
        }
    } else if (name == L"btnClose") {
        Close(0);
    } else if (name == L"lblAbout") {
        ::PostMessageW(parent, WM_MAIN_SHOW_ABOUT, 0, 0);
        Close(0);
    } else if (name == L"FeedBack") {
        ::PostMessageW(parent, WM_MAIN_SHOW_FEEDBACK, 0, 0);
        Close(0);
    } else if (name == L"btnLogCancel") {
        PostMessageW(kSwitchAccountMessage);
    }
}

void DlgUserInfo::SwitchAccount()
{
    // Copied to locals because closing the main window can destroy this pop-up and free the
    // object; the members may not be read after the send.
    HWND self = m_hWnd;
    InstanceStarter start = m_startInstance;
    wchar_t path[2048] = {};
    GetModuleFileNameW(nullptr, path, 2048);
    ::SendMessageW(m_mainWnd, WM_CLOSE, 0, 0);
    // A window that still exists means the object does too, so calling Close is valid only in this
    // branch.
    if (IsWindow(self)) {
        Close(1);
    }
    // Runs after the send has returned, so the main window has handled its WM_CLOSE before the new
    // instance starts.
    start(path);
}

void DlgUserInfo::StartWithoutAutoLogin(const wchar_t* exePath) { RunAsAdministratorW(exePath, L"LogCancel"); }

void DlgUserInfo::OnFinalMessage(HWND hwnd)
{
    IWindowBase::OnFinalMessage(hwnd);
    if (m_freesItself) {
        // Must stay the last step, since no member may be used after it.
        delete this;
    }
}
