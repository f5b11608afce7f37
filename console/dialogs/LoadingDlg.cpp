/*
 * Shows the progress and outcome of a remote connection. Configure fixes the mode, owner and retry
 * request; Init then prepares the view and starts the animation timer. From there a success
 * message, a failure message or too many ticks ends the animation, each resetting the tick count
 * so that a retry gets the full waiting time. Controls missing from the layout are skipped.
 */
#include "LoadingDlg.h"

#include <cstdio>
#include <cstring>

#include "CenterWindow.h"
#include "ConsoleWindowNames.h"
#include "OwnedMessage.h"
#include "TextConvert.h"
#include "WindowSteps.h"

namespace {

constexpr UINT_PTR kCloseTimer = 4;
constexpr UINT kAnimationPeriod = 100;
constexpr UINT kCloseDelay = 1200;
// With a tick every 100 ms, 50 ticks make about five seconds of animation before the 51st gives
// up.
constexpr int kTicksBeforeGivingUp = 50;
constexpr BYTE kAlpha = 224;

const wchar_t kConnecting[] = L"正在连接中,请稍后...";
const wchar_t kFirstFrame[] = L"images\\gif01.png";
const wchar_t kFailedImage[] = L"images\\icon_lose.png";

}  // namespace

void CLoadingDlg::Configure(WPARAM wParam, LPARAM lParam, HWND mainWnd)
{
    // Everything is reset first, so nothing of an earlier request survives a second call.
    m_mode = kServerMode;
    m_copyMode = false;
    m_ownerWnd = nullptr;
    m_retryLength = 0;
    if (wParam == 1 && lParam) {
        const auto* request = reinterpret_cast<const LoadingRetryData*>(lParam);
        m_mode = kClientMode;
        m_ownerWnd = mainWnd;
        // A request of 1023 bytes is kept and one of 1024 is not; the mode is still client then,
        // but the retry length stays 0.
        if (request->data && request->length > 0 && request->length < kMaxRetryData) {
            // The bytes are copied, so a later retry does not depend on the sender's buffer.
            memcpy(m_retryData, request->data, request->length);
            m_retryLength = request->length;
        }
    } else if (wParam == 0) {
        m_copyMode = lParam != 0;
        m_ownerWnd = mainWnd;
    }
}

LRESULT CLoadingDlg::OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    UseToolWindowStyle(m_hWnd);
    return IWindowBase::OnCreate(message, wParam, lParam, handled);
}

void CLoadingDlg::Init()
{
    IWindowBase::Init();
    // The layered style has to be set before the alpha value can take effect; 224 of 255 leaves
    // the window about 88% opaque.
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
    m_lblAbout = m_pm.FindControl(L"lblAbout");
    m_btnRetry = m_pm.FindControl(L"btnRetry");
    m_imageProcess = m_pm.FindControl(L"imageProcess");
    ResetView();
    SetTimer(m_hWnd, kAnimationTimer, kAnimationPeriod, nullptr);
    // The title follows the mode, so Configure has to run before the window is created.
    SetWindowTextW(m_hWnd, m_mode == kClientMode ? kClientLoadingTitle : kServerLoadingTitle);
    CenterWindow(m_hWnd);
}

void CLoadingDlg::Close(UINT code) { StopAnimationAndClose(*this, code); }

bool CLoadingDlg::ResponseDefaultKeyEvent(WPARAM key) { return SwallowReturnCloseOnEscape(*this, key); }

LRESULT CLoadingDlg::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (message == WM_TIMER && wParam == kAnimationTimer) {
        OnAnimationTick();
    } else if (message == WM_TIMER && wParam == kCloseTimer) {
        // A window timer repeats until it is killed, and this one is meant to fire once.
        KillTimer(m_hWnd, kCloseTimer);
        Close(0);
    } else if (message == WM_LOADING_SUCCESS) {
        OnSuccess();
    } else if (message == WM_LOADING_FAILED) {
        // Any program can send it: only a text this process lent with it is read.
        if (const char* text = VouchedPointer<char>(message, lParam); text || !lParam) {
            OnFailed(text);
        }
    }
    return IWindowBase::HandleCustomMessage(message, wParam, lParam, handled);
}

void CLoadingDlg::Notify(UiLib::TNotifyUI& msg)
{
    IWindowBase::Notify(msg);
    if (msg.sType != L"click") {
        return;
    }
    if (msg.pSender->GetName() == L"btnClose") {
        KillTimer(m_hWnd, kAnimationTimer);
        PostMessageW(WM_CLOSE);
    } else if (msg.pSender->GetName() == L"btnRetry") {
        if (m_ownerWnd) {
            // The request goes back to the owner with its stored length, which is 0 when none was
            // kept.
            SendLentPointer(m_ownerWnd, WM_MAIN_REMOTE_RETRY, m_retryLength, m_retryData);
        }
        ResetView();
        // Reusing the timer's id replaces a timer still running instead of adding a second one.
        SetTimer(m_hWnd, kAnimationTimer, kAnimationPeriod, nullptr);
    }
}

void CLoadingDlg::ResetView()
{
    if (m_btnRetry) {
        m_btnRetry->SetVisible(false);
    }
    SetMessage(kConnecting);
}

void CLoadingDlg::OnAnimationTick()
{
    ++m_ticks;
    if (m_ticks <= kTicksBeforeGivingUp) {
        wchar_t frame[32];
        // The frames run from 1 to 10: tick 1 shows gif02, tick 9 gif10, and tick 10 wraps round
        // to gif01.
        swprintf(frame, 32, L"images\\gif%02d.png", m_ticks % 10 + 1);
        SetImage(frame);
        return;
    }
    m_ticks = 0;
    SetMessage(L"获取远程码失败!");
    KillTimer(m_hWnd, kAnimationTimer);
    // Client mode offers the retry button beside the first animation frame; server mode shows the
    // failure image and no button.
    if (m_mode == kClientMode) {
        if (m_btnRetry) {
            m_btnRetry->SetVisible(true);
        }
        SetImage(kFirstFrame);
    } else {
        SetImage(kFailedImage);
    }
}

void CLoadingDlg::OnSuccess()
{
    m_ticks = 0;
    KillTimer(m_hWnd, kAnimationTimer);
    // Outside copy mode there is nothing to report, so the window closes at once; in copy mode the
    // confirmation stays for 1.2 seconds.
    if (!m_copyMode) {
        Close(0);
        return;
    }
    SetMessage(L"复制远程码成功!");
    SetImage(L"images\\icon_ok.png");
    SetTimer(m_hWnd, kCloseTimer, kCloseDelay, nullptr);
}

void CLoadingDlg::OnFailed(const char* ansiText)
{
    m_ticks = 0;
    KillTimer(m_hWnd, kAnimationTimer);
    // A failure message without text arrives here as null and clears the label.
    SetMessage(AnsiToWideString(ansiText ? ansiText : "").c_str());
    SetImage(kFailedImage);
}

void CLoadingDlg::SetImage(const wchar_t* image)
{
    if (m_imageProcess) {
        m_imageProcess->SetBkImage(image);
    }
}

void CLoadingDlg::SetMessage(const wchar_t* text)
{
    if (m_lblAbout) {
        m_lblAbout->SetText(text);
    }
}
