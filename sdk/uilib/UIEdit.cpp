#include "UIEdit.h"

#include <algorithm>
#include <cwchar>

#include "UIManager.h"
#include "UIRender.h"

namespace UiLib {
namespace {

const wchar_t kEditProperty[] = L"UiLib.Edit";

COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

CEditUI::~CEditUI()
{
    if (m_manager) {
        m_manager->UnregisterEdit(this);
    }
    if (m_hwnd && IsWindow(m_hwnd)) {
        RemovePropW(m_hwnd, kEditProperty);
        SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_nativeProc));
        DestroyWindow(m_hwnd);
    }
    if (m_bkBrush) {
        DeleteObject(m_bkBrush);
    }
}

void CEditUI::DoInit()
{
    if (m_hwnd || !m_manager || !m_manager->GetPaintWindow()) {
        return;
    }
    DWORD style = WS_CHILD | ES_AUTOHSCROLL | (m_password ? ES_PASSWORD : 0);
    m_hwnd = CreateWindowExW(0, L"EDIT", m_text.c_str(), style, 0, 0, 0, 0, m_manager->GetPaintWindow(), nullptr,
                             CPaintManagerUI::GetInstance(), nullptr);
    if (!m_hwnd) {
        return;
    }
    SetPropW(m_hwnd, kEditProperty, this);
    m_nativeProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NativeProc)));
    SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_manager->GetFont(m_font)), FALSE);
    SendMessageW(m_hwnd, EM_LIMITTEXT, m_maxChar, 0);
    EnableWindow(m_hwnd, IsEnabled());
    m_manager->RegisterEdit(this);
    m_manager->NeedUpdate();
}

std::wstring CEditUI::GetText() const
{
    if (!m_hwnd) {
        return m_text;
    }
    int length = GetWindowTextLengthW(m_hwnd);
    std::wstring text(length, L'\0');
    GetWindowTextW(m_hwnd, text.data(), length + 1);
    return text;
}

void CEditUI::SetText(const std::wstring& text)
{
    m_text = text;
    if (m_hwnd) {
        SetWindowTextW(m_hwnd, text.c_str());
    }
}

void CEditUI::SetEnabled(bool enabled)
{
    CLabelUI::SetEnabled(enabled);
    if (m_hwnd) {
        EnableWindow(m_hwnd, enabled);
    }
}

bool CEditUI::IsFocused() const { return m_hwnd && ::GetFocus() == m_hwnd; }

void CEditUI::SetFocus()
{
    CLabelUI::SetFocus();
    if (m_hwnd) {
        ::SetFocus(m_hwnd);
    }
}

void CEditUI::SetSel(long start, long end)
{
    if (m_hwnd) {
        SendMessageW(m_hwnd, EM_SETSEL, start, end);
    }
}

void CEditUI::SetPasswordMode(bool password)
{
    m_password = password;
    if (m_hwnd) {
        SendMessageW(m_hwnd, EM_SETPASSWORDCHAR, password ? L'*' : 0, 0);
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }
}

void CEditUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"password") == 0) {
        SetPasswordMode(ParseBool(value));
    } else if (wcscmp(name, L"tipvalue") == 0) {
        m_tipValue = value;
    } else if (wcscmp(name, L"tipvaluecolor") == 0) {
        m_tipValueColor = ParseColor(value);
    } else if (wcscmp(name, L"maxchar") == 0) {
        m_maxChar = _wtoi(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CEditUI::SyncNativeWindow()
{
    if (!m_hwnd) {
        return;
    }
    bool shown = IsVisibleInTree();
    if (shown) {
        RECT rc = {m_rcItem.left + m_textPadding.left, m_rcItem.top + m_textPadding.top,
                   m_rcItem.right - m_textPadding.right, m_rcItem.bottom - m_textPadding.bottom};
        // One line of text, centred in the control's height.
        TEXTMETRICW metrics = {};
        HDC dc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(dc, m_manager->GetFont(m_font));
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        int height = std::min<int>(metrics.tmHeight + 2, rc.bottom - rc.top);
        int top = rc.top + (rc.bottom - rc.top - height) / 2;
        RECT now;
        GetWindowRect(m_hwnd, &now);
        MapWindowPoints(nullptr, ::GetParent(m_hwnd), reinterpret_cast<POINT*>(&now), 2);
        RECT wanted = {rc.left, top, rc.right, top + height};
        if (!EqualRect(&now, &wanted)) {
            MoveWindow(m_hwnd, wanted.left, wanted.top, wanted.right - wanted.left, height, TRUE);
        }
    }
    ShowWindow(m_hwnd, shown ? SW_SHOWNA : SW_HIDE);
}

LRESULT CEditUI::OnCtlColor(HDC dc)
{
    DWORD bk = m_bkColor ? m_bkColor : 0xFFFFFFFF;
    if (!m_bkBrush) {
        m_bkBrush = CreateSolidBrush(ToColorRef(bk));
    }
    DWORD text = !IsEnabled() && m_disabledTextColor ? m_disabledTextColor : m_textColor;
    ::SetTextColor(dc, ToColorRef(text));
    ::SetBkColor(dc, ToColorRef(bk));
    return reinterpret_cast<LRESULT>(m_bkBrush);
}

void CEditUI::PaintTipValue()
{
    if (m_tipValue.empty() || GetWindowTextLengthW(m_hwnd) > 0) {
        return;
    }
    HDC dc = GetDC(m_hwnd);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    rc.left += 1;
    CRenderEngine::DrawText(dc, m_manager, rc, m_tipValue, m_tipValueColor, m_font, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    ReleaseDC(m_hwnd, dc);
}

LRESULT CALLBACK CEditUI::NativeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* edit = static_cast<CEditUI*>(GetPropW(hwnd, kEditProperty));
    if (!edit) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    LRESULT result = CallWindowProcW(edit->m_nativeProc, hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
        edit->PaintTipValue();
    } else if (message == WM_KILLFOCUS || message == WM_SETFOCUS) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return result;
}

}  // namespace UiLib
