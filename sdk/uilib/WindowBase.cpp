#include "WindowBase.h"

#include <windowsx.h>

IWindowBase::~IWindowBase()
{
    // While the controls still exist: the window's last messages may reach them.
    if (m_hWnd && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
}

LRESULT IWindowBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled)
{
    handled = true;
    // Frameless: the layout draws the whole window, its caption strip included.
    LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
    SetWindowLongW(m_hWnd, GWL_STYLE, (style & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_pm.Init(m_hWnd);
    if (!m_pm.SetLayoutResource(GetLayoutResourceType(), GetLayoutResourceId(), GetLayoutFolder())) {
        return -1;
    }
    UiLib::CDialogBuilder builder;
    UiLib::CControlUI* root = builder.Create(GetLayoutFile(), this, &m_pm);
    if (!m_pm.AttachDialog(root)) {
        return -1;
    }
    m_pm.AddNotifier(this);
    SIZE size = m_pm.GetInitSize();
    if (size.cx > 0 && size.cy > 0) {
        SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    Init();
    return 0;
}

// The base handles nothing: a window that marked the message and then calls it keeps its mark.
LRESULT IWindowBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }

bool IWindowBase::ResponseDefaultKeyEvent(WPARAM) { return false; }

void IWindowBase::Notify(UiLib::TNotifyUI&) {}

LRESULT IWindowBase::MessageHandler(UINT, WPARAM, LPARAM, bool&) { return 0; }

UiLib::CControlUI* IWindowBase::CreateControl(const wchar_t*) { return nullptr; }

bool IWindowBase::RouteKeyDown(WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    MessageHandler(WM_KEYDOWN, wParam, lParam, handled);
    if (!handled && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        handled = ResponseDefaultKeyEvent(wParam);
    }
    return handled;
}

bool IWindowBase::PreTranslateKey(const MSG* msg) { return RouteKeyDown(msg->wParam, msg->lParam); }

LRESULT IWindowBase::HitTest(LPARAM lParam) const
{
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(m_hWnd, &pt);
    RECT client;
    GetClientRect(m_hWnd, &client);
    if (!IsZoomed(m_hWnd)) {
        const RECT& box = m_pm.GetSizeBox();
        bool top = pt.y < client.top + box.top;
        bool bottom = pt.y >= client.bottom - box.bottom;
        bool left = pt.x < client.left + box.left;
        bool right = pt.x >= client.right - box.right;
        if (top) {
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        }
        if (bottom) {
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        }
        if (left) {
            return HTLEFT;
        }
        if (right) {
            return HTRIGHT;
        }
    }
    const RECT& caption = m_pm.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        UiLib::CControlUI* control = m_pm.FindControl(pt);
        if (!control || !control->IsInteractive()) {
            return HTCAPTION;
        }
    }
    return HTCLIENT;
}

LRESULT IWindowBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    if (message == WM_CREATE) {
        return OnCreate(message, wParam, lParam, handled);
    }
    if (message == WM_KEYDOWN) {
        if (RouteKeyDown(wParam, lParam)) {
            return 0;
        }
    } else {
        LRESULT result = MessageHandler(message, wParam, lParam, handled);
        if (handled) {
            return result;
        }
    }
    LRESULT result = HandleCustomMessage(message, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    switch (message) {
    case WM_NCCALCSIZE:
        return 0;
    case WM_NCPAINT:
        return 0;
    case WM_NCACTIVATE:
        return IsIconic(m_hWnd) ? DefWindowProcW(m_hWnd, message, wParam, lParam) : TRUE;
    case WM_NCHITTEST:
        return HitTest(lParam);
    case WM_GETMINMAXINFO: {
        SIZE minimum = m_pm.GetMinInfo();
        // The system's own record: it refuses a post of this message and copies a send's record
        // into this process.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info && minimum.cx > 0) {
            info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
        }
        return 0;
    }
    default:
        break;
    }
    if (m_pm.GetPaintWindow() && m_pm.MessageHandler(message, wParam, lParam, result)) {
        return result;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void IWindowBase::OnFinalMessage(HWND)
{
    m_pm.RemoveNotifier(this);
}
