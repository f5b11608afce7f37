/*
 * Holds what a row shows in plain fields and copies it into real controls once the row is built,
 * so a setter writes the field first and the control only if it exists. Build runs from Init or
 * from the first SetPos that finds a manager, and replays the stored name, info, icon and colour.
 * The highlight is one static pointer shared by the rows of every list: SetItemBackground moves
 * it, while hovering only paints.
 */
#include "NetbarServerItem.h"

#include <cwchar>

#include "BlockPool.h"
#include "NetbarListOwner.h"
#include "NetbarRowColours.h"
#include "TextConvert.h"
#include "WindowMessages.h"

namespace {

// The list's scroll bar lies over the rows' right edge.
const int kScrollBarStrip = 16;
const size_t kRowsPerChunk = 64;

// Never destroyed: rows may outlive any static object.
BlockPool& RowPool()
{
    static BlockPool* pool = new BlockPool(sizeof(NetbarServerItem), kRowsPerChunk);
    return *pool;
}

}  // namespace

const wchar_t* const NetbarServerItem::kLayoutFile = L"NetbarServerItem.xml";
NetbarServerItem* NetbarServerItem::s_selectedRow = nullptr;

NetbarServerItem::NetbarServerItem() : m_orderKey(static_cast<int64_t>(NextNetbarSequence())) {}

NetbarServerItem::~NetbarServerItem() { ReleaseHighlight(); }

void* NetbarServerItem::operator new(size_t size)
{
    // An object of another size, such as a larger derived class, comes from the heap, since the
    // pool's blocks all have one size. operator delete makes the same test, so memory goes back to
    // where it was taken.
    return size == sizeof(NetbarServerItem) ? RowPool().Take() : ::operator new(size);
}

void NetbarServerItem::operator delete(void* row, size_t size)
{
    if (size == sizeof(NetbarServerItem)) {
        RowPool().Give(row);
    } else {
        ::operator delete(row);
    }
}

void NetbarServerItem::ReleaseHighlight()
{
    if (s_selectedRow == this) {
        s_selectedRow = nullptr;
    }
}

void NetbarServerItem::Init() { Build(); }

void NetbarServerItem::Build()
{
    // Without a manager the row stays unbuilt, and a later call tries again.
    if (m_built || !m_manager) {
        return;
    }
    // From here on HasNameLabel, HasInfoLabel and HasIcon answer by the controls found; before,
    // they answer true.
    m_built = true;
    UiLib::CDialogBuilder builder;
    builder.AddChildren(kLayoutFile, this, this, m_manager);
    m_lblName = FindSubControl(L"lblName");
    m_lblInfo = FindSubControl(L"lblInfo");
    m_icon = FindSubControl(L"lblPCPrimary");
    m_layout = FindSubControl(L"hrlLayout");
    if (m_lblName) {
        m_lblName->SetText(m_name);
    }
    if (m_lblInfo) {
        m_lblInfo->SetText(GetInfoText());
        if (auto* label = dynamic_cast<UiLib::CLabelUI*>(m_lblInfo); label && m_infoColour) {
            label->SetTextColor(m_infoColour);
        }
    }
    if (m_icon && *m_iconImage) {
        m_icon->SetBkImage(m_iconImage);
    }
    if (m_layout && m_layoutColour) {
        m_layout->SetBkColor(m_layoutColour);
    }
}

void NetbarServerItem::SetPos(const RECT& rc)
{
    Build();  // laid out in view: the controls are needed now
    UiLib::CListContainerElementUI::SetPos(rc);
}

void NetbarServerItem::SetNameText(const std::wstring& text)
{
    m_name = text;
    if (m_lblName) {
        m_lblName->SetText(text);
    }
}

void NetbarServerItem::SetInfoText(const std::wstring& text, DWORD colour)
{
    m_infoText = text;
    // GetInfoText returns the stored text from now on, until SetNetbarInfo turns the gid text on
    // again.
    m_infoFromGid = false;
    // Colour 0 keeps the colour set before.
    if (colour) {
        m_infoColour = colour;
    }
    if (m_lblInfo) {
        m_lblInfo->SetText(text);
        if (auto* label = dynamic_cast<UiLib::CLabelUI*>(m_lblInfo); label && colour) {
            label->SetTextColor(colour);
        }
    }
}

void NetbarServerItem::SetNetbarInfo(const NetbarInfo& info)
{
    m_gid = info.gid;
    // Has to be set before GetInfoText below, which picks the form by the group: gid 101 shows as
    // "WID:101" for a netbar and as "101" for a function entry.
    m_groupId = info.groupId;
    SetNameText(info.name);
    m_infoText.clear();
    m_infoFromGid = true;
    if (m_lblInfo) {
        m_lblInfo->SetText(GetInfoText());
    }
}

std::wstring NetbarServerItem::GetInfoText() const
{
    if (!m_infoFromGid) {
        return m_infoText;
    }
    return IsFunctionEntry() ? m_gid : L"WID:" + m_gid;
}

void NetbarServerItem::SetFunctionIcon(const wchar_t* image)
{
    if (!HasIcon()) {
        return;
    }
    m_iconImage = image;
    if (m_icon) {
        m_icon->SetBkImage(image);
    }
}

void NetbarServerItem::SetStatusIcon(bool online, bool statusOk)
{
    if (!HasIcon()) {
        return;
    }
    // Offline wins: statusOk counts only for an online netbar.
    if (!online) {
        m_status = kOffline;
        SetFunctionIcon(L"images\\icon_bar3_offline.png");
    } else if (statusOk) {
        m_status = kOnline;
        SetFunctionIcon(L"images\\icon_bar3_normal.png");
    } else {
        m_status = kFault;
        SetFunctionIcon(L"images\\icon_bar3_error.png");
    }
}

std::string NetbarServerItem::GetGid() const
{
    std::string gid;
    WideToAnsi(m_gid, gid);
    return gid;
}

DWORD NetbarServerItem::GetLayoutColour() const
{
    if (m_layout) {
        return m_layout->GetBkColor();
    }
    return m_layoutColour ? m_layoutColour : kRowPlainColour;  // the layout's own colour
}

void NetbarServerItem::PaintLayer(DWORD colour)
{
    m_layoutColour = colour;
    if (m_layout) {
        m_layout->SetBkColor(colour);
    }
}

void NetbarServerItem::SetItemBackground(DWORD colour)
{
    // Marking the row that is already marked paints it plain here and highlighted again below.
    // Plain skips this step and leaves the pointer as it is.
    if (s_selectedRow && colour != kRowPlainColour) {
        s_selectedRow->PaintLayer(kRowPlainColour);
        s_selectedRow = nullptr;
    }
    if (colour == kRowHighlightColour) {
        s_selectedRow = this;
    }
    PaintLayer(colour);
}

bool NetbarServerItem::InRowLessScrollBar(POINT pt) const
{
    RECT rc = GetPos();
    // In a row whose right edge is 300, points from x = 284 on count as outside.
    rc.right -= kScrollBarStrip;
    return PtInRect(&rc, pt) != FALSE;
}

void NetbarServerItem::OnPressed()
{
    if (s_selectedRow) {
        s_selectedRow->PaintLayer(kRowPlainColour);
    }
    m_orderKey = static_cast<int64_t>(NextNetbarSequence());
    if (m_owner) {
        // Searched for, not compared whole, because the shown name may carry a count such as "
        // [12]".
        if (IsFunctionEntry() && m_name.find(kAllNetbarsEntryName) != std::wstring::npos) {
            // Posted, so this call returns without waiting for the dashboard to be shown.
            PostMessageW(m_owner->GetOwnerWindow(), WM_MAIN_SHOW_DASHBOARD, 0, 0);
        } else if (IsFunctionEntry() && m_name.find(kMonitoringEntryName) != std::wstring::npos) {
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
    switch (event.Type) {
    case UiLib::UIEVENT_MOUSEENTER:
        // Straight onto the layer: hovering must not take the highlight off another row.
        if (InRowLessScrollBar(event.ptMouse)) {
            PaintLayer(IsHighlighted() ? kRowHighlightColour : kRowHoverColour);
        }
        break;
    case UiLib::UIEVENT_MOUSELEAVE:
        // The highlighted row keeps its colour, and so does a row whose leave point still lies
        // inside it, left of the scroll bar strip.
        if (!InRowLessScrollBar(event.ptMouse) && !IsHighlighted()) {
            PaintLayer(kRowPlainColour);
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
