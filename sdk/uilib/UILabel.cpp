#include "UILabel.h"

#include <cwchar>

#include "UIManager.h"
#include "UIRender.h"

namespace UiLib {

void CLabelUI::SetTextColor(DWORD argb)
{
    if (m_textColor == argb) {
        return;
    }
    m_textColor = argb;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD argb)
{
    if (m_disabledTextColor == argb) {
        return;
    }
    m_disabledTextColor = argb;
    Invalidate();
}

void CLabelUI::SetFont(int font)
{
    if (m_font == font) {
        return;
    }
    m_font = font;
    Invalidate();
}

void CLabelUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"textcolor") == 0) {
        SetTextColor(ParseColor(value));
    } else if (wcscmp(name, L"disabledtextcolor") == 0) {
        SetDisabledTextColor(ParseColor(value));
    } else if (wcscmp(name, L"font") == 0) {
        SetFont(_wtoi(value));
    } else if (wcscmp(name, L"textpadding") == 0) {
        m_textPadding = ParseRect(value);
        Invalidate();
    } else if (wcscmp(name, L"align") == 0) {
        // "left", "center" or "right", optionally with "top" or "bottom"; "wrap" breaks long lines.
        std::wstring align = value;
        m_textStyle &= ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE | DT_WORDBREAK);
        m_textStyle |= align.find(L"center") != std::wstring::npos ? DT_CENTER
                       : align.find(L"right") != std::wstring::npos ? DT_RIGHT
                                                                     : DT_LEFT;
        if (align.find(L"wrap") != std::wstring::npos) {
            m_textStyle |= DT_WORDBREAK;
        } else {
            m_textStyle |= DT_SINGLELINE | (align.find(L"top") != std::wstring::npos      ? DT_TOP
                                            : align.find(L"bottom") != std::wstring::npos ? DT_BOTTOM
                                                                                          : DT_VCENTER);
        }
        Invalidate();
    } else if (wcscmp(name, L"endellipsis") == 0) {
        m_textStyle = ParseBool(value) ? (m_textStyle | DT_END_ELLIPSIS) : (m_textStyle & ~DT_END_ELLIPSIS);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CLabelUI::PaintText(HDC dc)
{
    RECT rc = {m_rcItem.left + m_textPadding.left, m_rcItem.top + m_textPadding.top, m_rcItem.right - m_textPadding.right,
               m_rcItem.bottom - m_textPadding.bottom};
    DWORD color = !IsEnabled() && m_disabledTextColor ? m_disabledTextColor : m_textColor;
    CRenderEngine::DrawText(dc, m_manager, rc, GetText(), color, m_font, m_textStyle);
}

CButtonUI::CButtonUI() { m_textStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

void CButtonUI::SetNormalImage(const std::wstring& image)
{
    if (m_normalImage == image) {
        return;
    }
    m_normalImage = image;
    Invalidate();
}

void CButtonUI::SetHotImage(const std::wstring& image)
{
    if (m_hotImage == image) {
        return;
    }
    m_hotImage = image;
    Invalidate();
}

void CButtonUI::SetPushedImage(const std::wstring& image)
{
    if (m_pushedImage == image) {
        return;
    }
    m_pushedImage = image;
    Invalidate();
}

void CButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"normalimage") == 0) {
        SetNormalImage(value);
    } else if (wcscmp(name, L"hotimage") == 0) {
        SetHotImage(value);
    } else if (wcscmp(name, L"pushedimage") == 0) {
        SetPushedImage(value);
    } else if (wcscmp(name, L"disabledimage") == 0) {
        m_disabledImage = value;
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CButtonUI::DoEvent(TEventUI& event)
{
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
        m_hot = true;
        Invalidate();
        break;
    case UIEVENT_MOUSELEAVE:
        m_hot = false;
        Invalidate();
        break;
    case UIEVENT_BUTTONDOWN:
        m_pushed = IsEnabled();
        Invalidate();
        break;
    case UIEVENT_MOUSEMOVE:
        break;
    case UIEVENT_BUTTONUP: {
        bool clicked = m_pushed && PtInRect(&m_rcItem, event.ptMouse);
        m_pushed = false;
        Invalidate();
        if (clicked) {
            Activate();  // last: the handlers may take this control away
        }
        break;
    }
    default:
        CLabelUI::DoEvent(event);
        break;
    }
}

void CButtonUI::Activate()
{
    if (m_manager && IsEnabled()) {
        m_manager->SendNotify(this, L"click");
    }
}

void CButtonUI::PaintStatusImage(HDC dc)
{
    const std::wstring* image = &m_normalImage;
    if (!IsEnabled() && !m_disabledImage.empty()) {
        image = &m_disabledImage;
    } else if (m_pushed && !m_pushedImage.empty()) {
        image = &m_pushedImage;
    } else if (m_hot && !m_hotImage.empty()) {
        image = &m_hotImage;
    }
    CRenderEngine::DrawImage(dc, m_manager, m_rcItem, *image);
}

void COptionUI::SetSelect(bool selected)
{
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    if (selected && !m_group.empty() && m_manager && m_manager->GetRoot()) {
        m_manager->GetRoot()->VisitTree([this](CControlUI* control) {
            auto* option = dynamic_cast<COptionUI*>(control);
            if (option && option != this && option->m_group == m_group) {
                option->SetSelect(false);
            }
        });
    }
    Invalidate();
    if (m_manager) {
        m_manager->SendNotify(this, L"selectchanged");
    }
}

void COptionUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"group") == 0) {
        m_group = value;
    } else if (wcscmp(name, L"selected") == 0) {
        SetSelect(ParseBool(value));
    } else if (wcscmp(name, L"selectedimage") == 0) {
        m_selectedImage = value;
        Invalidate();
    } else if (wcscmp(name, L"selectedbkcolor") == 0) {
        m_selectedBkColor = ParseColor(value);
        Invalidate();
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void COptionUI::Activate()
{
    if (!m_manager || !IsEnabled()) {
        return;
    }
    CPaintManagerUI* manager = m_manager;
    manager->SendNotify(this, L"click");
    // A handler may have taken the option out of the tree; then it does not toggle.
    if (m_manager != manager || !IsInTree()) {
        return;
    }
    SetSelect(m_group.empty() ? !m_selected : true);
}

void COptionUI::PaintStatusImage(HDC dc)
{
    if (m_selected) {
        CRenderEngine::FillColor(dc, m_rcItem, m_selectedBkColor);
        if (!m_selectedImage.empty()) {
            CRenderEngine::DrawImage(dc, m_manager, m_rcItem, m_selectedImage);
            return;
        }
    }
    CButtonUI::PaintStatusImage(dc);
}

}  // namespace UiLib
