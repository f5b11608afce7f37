#include "NetbarServerItem.h"

#include <cwchar>

#include "NetbarListOwner.h"
#include "NetbarRowColours.h"
#include "TextConvert.h"
#include "WindowMessages.h"

namespace {

// The list's scroll bar lies over the rows' right edge.
const int kScrollBarStrip = 16;

}  // namespace

UiLib::CControlUI* NetbarServerItem::s_selectedLayout = nullptr;

NetbarServerItem::NetbarServerItem() : m_orderKey(static_cast<int64_t>(NextNetbarSequence())) {}

NetbarServerItem::~NetbarServerItem()
{
    ReleaseHighlight();
    if (m_manager) {
        m_manager->RemoveNotifier(this);
    }
}

void NetbarServerItem::ReleaseHighlight()
{
    if (s_selectedLayout && s_selectedLayout == GetLayout()) {
        s_selectedLayout = nullptr;
    }
}

void NetbarServerItem::Init()
{
    m_lblName = FindSubControl(L"lblName");
    m_lblInfo = FindSubControl(L"lblInfo");
}

void NetbarServerItem::SetNetbarInfo(const NetbarInfo& info)
{
    m_gid = info.gid;
    m_groupId = info.groupId;
    if (m_lblName) {
        m_lblName->SetText(info.name);
    }
    if (m_lblInfo) {
        m_lblInfo->SetText(info.IsFunctionEntry() ? info.gid : L"WID:" + info.gid);
    }
}

void NetbarServerItem::SetStatusIcon(bool online, bool statusOk)
{
    UiLib::CControlUI* icon = FindSubControl(L"lblPCPrimary");
    if (!icon) {
        return;
    }
    if (!online) {
        m_status = kOffline;
        icon->SetBkImage(L"images\\icon_bar3_offline.png");
    } else if (statusOk) {
        m_status = kOnline;
        icon->SetBkImage(L"images\\icon_bar3_normal.png");
    } else {
        m_status = kFault;
        icon->SetBkImage(L"images\\icon_bar3_error.png");
    }
}

void NetbarServerItem::SetFunctionIcon(const std::wstring& image)
{
    if (UiLib::CControlUI* icon = FindSubControl(L"lblPCPrimary")) {
        icon->SetBkImage(image);
    }
}

std::string NetbarServerItem::GetGid() const
{
    std::string gid;
    WideToAnsi(m_gid, gid);
    return gid;
}

std::wstring NetbarServerItem::GetName() const { return m_lblName ? m_lblName->GetText() : std::wstring(); }

UiLib::CControlUI* NetbarServerItem::GetLayout()
{
    if (!m_layout) {
        m_layout = FindSubControl(L"hrlLayout");
    }
    return m_layout;
}

bool NetbarServerItem::IsHighlighted() const { return s_selectedLayout && s_selectedLayout == m_layout; }

void NetbarServerItem::SetItemBackground(DWORD colour)
{
    if (s_selectedLayout && colour != kRowPlainColour) {
        s_selectedLayout->SetBkColor(kRowPlainColour);
        s_selectedLayout = nullptr;
    }
    UiLib::CControlUI* layout = GetLayout();
    if (!layout) {
        return;
    }
    if (colour == kRowHighlightColour) {
        s_selectedLayout = layout;
    }
    layout->SetBkColor(colour);
}

bool NetbarServerItem::InRowLessScrollBar(POINT pt) const
{
    RECT rc = GetPos();
    rc.right -= kScrollBarStrip;
    return PtInRect(&rc, pt) != FALSE;
}

void NetbarServerItem::OnPressed()
{
    if (s_selectedLayout) {
        s_selectedLayout->SetBkColor(kRowPlainColour);
    }
    m_orderKey = static_cast<int64_t>(NextNetbarSequence());
    if (m_owner) {
        std::wstring name = GetName();
        if (IsFunctionEntry() && name.find(kAllNetbarsEntryName) != std::wstring::npos) {
            PostMessageW(m_owner->GetOwnerWindow(), WM_MAIN_SHOW_DASHBOARD, 0, 0);
        } else if (IsFunctionEntry() && name.find(kMonitoringEntryName) != std::wstring::npos) {
            m_owner->OpenPendingListPage();
        } else {
            m_owner->OpenSingleBarPage(std::string(), GetGid());
        }
    }
    // The page it opened may have rebuilt the list without this row.
    if (IsInTree()) {
        SetItemBackground(kRowHighlightColour);
    }
}

void NetbarServerItem::DoEvent(UiLib::TEventUI& event)
{
    UiLib::CControlUI* layout = GetLayout();
    switch (event.Type) {
    case UiLib::UIEVENT_MOUSEENTER:
        // Straight onto the layer: hovering must not take the highlight off another row.
        if (layout && InRowLessScrollBar(event.ptMouse)) {
            layout->SetBkColor(IsHighlighted() ? kRowHighlightColour : kRowHoverColour);
        }
        break;
    case UiLib::UIEVENT_MOUSELEAVE:
        if (layout && !InRowLessScrollBar(event.ptMouse) && !IsHighlighted()) {
            layout->SetBkColor(kRowPlainColour);
        }
        break;
    case UiLib::UIEVENT_BUTTONDOWN:
        OnPressed();
        break;
    default:
        break;
    }
    UiLib::CListContainerElementUI::DoEvent(event);
}

UiLib::CControlUI* NetbarServerItem::CreateControl(const wchar_t* className)
{
    return wcscmp(className, L"NetbarServerItem") == 0 ? new NetbarServerItem : nullptr;
}
