#include "UIControl.h"

#include <cwchar>

#include "UIManager.h"
#include "UIRender.h"

namespace UiLib {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() = default;

void CControlUI::SetText(const std::wstring& text)
{
    if (m_text == text) {
        return;
    }
    m_text = text;
    Invalidate();
}

void CControlUI::SetVisible(bool visible)
{
    if (m_visible == visible) {
        return;
    }
    m_visible = visible;
    // Where it was (or will be again, when its place does not change) needs painting.
    Invalidate();
    NeedUpdate();
}

bool CControlUI::IsInTree() const
{
    const CControlUI* top = this;
    while (top->m_parent) {
        top = top->m_parent;
    }
    return m_manager && m_manager->GetRoot() == top;
}

bool CControlUI::IsVisibleInTree() const
{
    for (const CControlUI* control = this; control; control = control->m_parent) {
        if (!control->IsVisible()) {
            return false;
        }
    }
    return IsInTree();
}

void CControlUI::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    Invalidate();
}

bool CControlUI::IsFocused() const { return m_manager && m_manager->GetFocus() == this; }

void CControlUI::SetFocus()
{
    if (m_manager) {
        m_manager->SetFocus(this);
    }
}

void CControlUI::SetPos(const RECT& rc)
{
    m_layoutDeferred = false;
    if (EqualRect(&m_rcItem, &rc)) {
        return;
    }
    Invalidate();  // the old place
    m_rcItem = rc;
    Invalidate();
}

void CControlUI::PlaceOutOfView(const RECT& rc)
{
    m_rcItem = rc;
    m_layoutDeferred = true;
}

void CControlUI::SetFixedWidth(int width)
{
    if (m_fixedWidth == width) {
        return;
    }
    m_fixedWidth = width;
    NeedUpdate();
}

void CControlUI::SetFixedHeight(int height)
{
    if (m_fixedHeight == height) {
        return;
    }
    m_fixedHeight = height;
    NeedUpdate();
}

void CControlUI::SetBkColor(DWORD argb)
{
    if (m_bkColor == argb) {
        return;
    }
    m_bkColor = argb;
    Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image)
{
    if (m_bkImage == image) {
        return;
    }
    m_bkImage = image;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD argb)
{
    if (m_borderColor == argb && m_borderSize != 0) {
        return;
    }
    m_borderColor = argb;
    if (m_borderSize == 0) {
        m_borderSize = 1;
    }
    Invalidate();
}

void CControlUI::SetBorderSize(int size)
{
    if (m_borderSize == size) {
        return;
    }
    m_borderSize = size;
    Invalidate();
}

void CControlUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"name") == 0) {
        m_name = value;
    } else if (wcscmp(name, L"text") == 0) {
        SetText(value);
    } else if (wcscmp(name, L"tooltip") == 0) {
        SetToolTip(value);
    } else if (wcscmp(name, L"width") == 0) {
        SetFixedWidth(_wtoi(value));
    } else if (wcscmp(name, L"height") == 0) {
        SetFixedHeight(_wtoi(value));
    } else if (wcscmp(name, L"padding") == 0) {
        m_padding = ParseRect(value);
        NeedUpdate();
    } else if (wcscmp(name, L"bkcolor") == 0) {
        SetBkColor(ParseColor(value));
    } else if (wcscmp(name, L"bkimage") == 0) {
        SetBkImage(value);
    } else if (wcscmp(name, L"bordercolor") == 0) {
        SetBorderColor(ParseColor(value));
    } else if (wcscmp(name, L"bordersize") == 0) {
        SetBorderSize(_wtoi(value));
    } else if (wcscmp(name, L"visible") == 0) {
        SetVisible(ParseBool(value));
    } else if (wcscmp(name, L"enabled") == 0) {
        SetEnabled(ParseBool(value));
    } else if (wcscmp(name, L"mouse") == 0) {
        m_mouseEnabled = ParseBool(value);
    }
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent)
{
    m_manager = manager;
    m_parent = parent;
}

CControlUI* CControlUI::FindControlByName(const std::wstring& name) { return m_name == name ? this : nullptr; }

CControlUI* CControlUI::FindControlAt(POINT pt)
{
    if (!IsVisible() || !m_mouseEnabled || !PtInRect(&m_rcItem, pt)) {
        return nullptr;
    }
    return this;
}

void CControlUI::VisitTree(const std::function<void(CControlUI*)>& visit) { visit(this); }

bool CControlUI::IsAncestorOf(const CControlUI* control) const
{
    for (const CControlUI* up = control ? control->m_parent : nullptr; up; up = up->m_parent) {
        if (up == this) {
            return true;
        }
    }
    return false;
}

void CControlUI::DoEvent(TEventUI& event)
{
    if (m_parent) {
        m_parent->DoEvent(event);
    }
}

void CControlUI::DoPaint(HDC dc, const RECT& rcPaint)
{
    RECT visible;
    if (!IntersectRect(&visible, &rcPaint, &m_rcItem)) {
        return;
    }
    PaintBkColor(dc);
    PaintBkImage(dc);
    PaintStatusImage(dc);
    PaintText(dc);
    PaintBorder(dc);
}

void CControlUI::Invalidate()
{
    if (m_manager && !m_layoutDeferred && !IsRectEmpty(&m_rcItem) && IsInTree()) {
        m_manager->Invalidate(m_rcItem);
    }
}

void CControlUI::NeedUpdate()
{
    if (m_manager) {
        m_manager->NeedUpdate();
    }
}

void CControlUI::PaintBkColor(HDC dc) { CRenderEngine::FillColor(dc, m_rcItem, m_bkColor); }

void CControlUI::PaintBkImage(HDC dc) { CRenderEngine::DrawImage(dc, m_manager, m_rcItem, m_bkImage); }

void CControlUI::PaintBorder(HDC dc) { CRenderEngine::DrawBorder(dc, m_rcItem, m_borderSize, m_borderColor); }

}  // namespace UiLib
