#include "UIWindow.h"

#include "UIManager.h"

namespace UiLib {
namespace {

const wchar_t kWindowProperty[] = L"UiLib.Window";

}  // namespace

CWindowWnd::~CWindowWnd()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        RemovePropW(m_hWnd, kWindowProperty);
        DestroyWindow(m_hWnd);
    }
}

CWindowWnd* CWindowWnd::FromHandle(HWND hwnd)
{
    return hwnd ? static_cast<CWindowWnd*>(GetPropW(hwnd, kWindowProperty)) : nullptr;
}

HWND CWindowWnd::Create(HWND owner, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu)
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = GetWindowClassName();
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    CreateWindowExW(exStyle, GetWindowClassName(), title ? title : L"", style, x, y, cx, cy, owner, menu,
                    CPaintManagerUI::GetInstance(), this);
    return m_hWnd;
}

UINT CWindowWnd::ShowModal()
{
    HWND self = m_hWnd;
    if (!self) {
        return 0;
    }
    m_modalOwner = GetWindow(self, GW_OWNER);
    ShowWindow(true, true);
    if (m_modalOwner) {
        EnableWindow(m_modalOwner, FALSE);
    }
    MSG msg = {};
    m_inModalLoop = true;
    while (IsWindow(self)) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop must see it too
            break;
        }
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (IsWindow(self)) {
        m_inModalLoop = false;
        EnableModalOwner();
    }
    return m_closeCode;
}

void CWindowWnd::EnableModalOwner()
{
    if (m_modalOwner) {
        EnableWindow(m_modalOwner, TRUE);
        SetFocus(m_modalOwner);
        m_modalOwner = nullptr;
    }
}

void CWindowWnd::Close(UINT code)
{
    if (m_hWnd) {
        ::PostMessageW(m_hWnd, WM_CLOSE, code, 0);
    }
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus)
{
    if (m_hWnd) {
        ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
    }
}

LRESULT CWindowWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWindowWnd::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // The window is about to go: the owner must be enabled first to take the activation back.
        EnableModalOwner();
    }
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* window = FromHandle(hwnd);
    // Only the window's own creation, from Create with its object, comes before the object is
    // attached; a WM_NCCREATE sent to a standing window carries someone else's pointer.
    if (message == WM_NCCREATE && !window) {
        window = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        window->m_hWnd = hwnd;
        SetPropW(hwnd, kWindowProperty, window);
    }
    if (!window) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_CLOSE) {
        window->m_closeCode = static_cast<UINT>(wParam);
    } else if (message == WM_DESTROY) {
        window->EnableModalOwner();  // destroyed without WM_CLOSE
        if (window->m_inModalLoop) {
            // Closed by a message sent from another thread, the loop still waits in GetMessage:
            // a posted message lets it see that its window is gone.
            window->m_inModalLoop = false;
            ::PostMessageW(nullptr, WM_NULL, 0, 0);
        }
    }
    LRESULT result = window->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        RemovePropW(hwnd, kWindowProperty);
        window->m_hWnd = nullptr;
        window->OnFinalMessage(hwnd);
    }
    return result;
}

}  // namespace UiLib
