#include "UIContainer.h"

#include <algorithm>
#include <cwchar>

#include "UIManager.h"
#include "UIRender.h"

namespace UiLib {
namespace {

const int kScrollBarWidth = 6;
// The bar takes clicks a little wider than it is drawn.
const int kScrollBarHitWidth = 10;
const int kMinThumb = 20;
const int kWheelStep = 60;

int PaddedWidth(const CControlUI* child) { return child->GetPadding().left + child->GetPadding().right; }
int PaddedHeight(const CControlUI* child) { return child->GetPadding().top + child->GetPadding().bottom; }

}  // namespace

CContainerUI::~CContainerUI()
{
    for (CControlUI* item : m_items) {
        delete item;
    }
}

CControlUI* CContainerUI::GetItemAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[index] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const
{
    // A child's parent is its container: any other control is no child, found without a search
    // (an append is asked whether its control is already a child).
    if (!control || control->GetParent() != this) {
        return -1;
    }
    auto found = std::find(m_items.begin(), m_items.end(), control);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index)
{
    if (!control || index < 0 || index > GetCount() || GetItemIndex(control) >= 0) {
        return false;
    }
    m_items.insert(m_items.begin() + index, control);
    AdoptChild(control);
    NeedUpdate();
    return true;
}

bool CContainerUI::InsertItems(int index, const std::vector<CControlUI*>& controls)
{
    if (index < 0 || index > GetCount()) {
        return false;
    }
    std::vector<CControlUI*> sorted(controls);
    std::sort(sorted.begin(), sorted.end());
    const bool twice = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    if (twice || std::any_of(controls.begin(), controls.end(),
                             [this](CControlUI* control) { return !control || GetItemIndex(control) >= 0; })) {
        return false;
    }
    m_items.insert(m_items.begin() + index, controls.begin(), controls.end());
    for (CControlUI* control : controls) {
        AdoptChild(control);
    }
    NeedUpdate();
    return true;
}

void CContainerUI::AdoptChild(CControlUI* control)
{
    control->SetManager(m_manager, this);
    if (m_manager) {
        m_manager->InitControls(control);
    }
}

bool CContainerUI::Remove(CControlUI* control)
{
    int index = GetItemIndex(control);
    if (index < 0) {
        return false;
    }
    control->Invalidate();
    m_items.erase(m_items.begin() + index);
    DestroyChild(control);
    NeedUpdate();
    return true;
}

int CContainerUI::RemoveItems(const std::function<bool(CControlUI*)>& doomed)
{
    std::vector<CControlUI*> kept;
    std::vector<CControlUI*> removed;
    kept.reserve(m_items.size());
    for (CControlUI* item : m_items) {
        (doomed(item) ? removed : kept).push_back(item);
    }
    if (removed.empty()) {
        return 0;
    }
    for (CControlUI* item : removed) {
        item->Invalidate();
    }
    m_items.swap(kept);
    for (CControlUI* item : removed) {
        DestroyChild(item);
    }
    NeedUpdate();
    return static_cast<int>(removed.size());
}

void CContainerUI::RemoveAll()
{
    std::vector<CControlUI*> items;
    items.swap(m_items);
    for (CControlUI* item : items) {
        DestroyChild(item);
    }
    m_scrollPos = SIZE{};
    m_dragging = false;
    Invalidate();
    NeedUpdate();
}

void CContainerUI::DestroyChild(CControlUI* control)
{
    CPaintManagerUI* manager = m_manager;
    control->SetManager(manager, nullptr);
    if (manager) {
        manager->ReleaseControl(control);
    } else {
        delete control;
    }
}

CControlUI* CContainerUI::FindSubControl(const std::wstring& name)
{
    for (CControlUI* item : m_items) {
        if (CControlUI* found = item->FindControlByName(name)) {
            return found;
        }
    }
    return nullptr;
}

void CContainerUI::SetScrollPos(SIZE pos)
{
    if (m_manager) {
        m_manager->EnsureLayout();  // rows added since the last layout count in the range
    }
    pos.cx = 0;
    pos.cy = std::max(0L, std::min<LONG>(pos.cy, m_scrollRange));
    if (pos.cy == m_scrollPos.cy) {
        return;
    }
    m_scrollPos = pos;
    LayoutChildren(InsetRect());
    Invalidate();
}

void CContainerUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"inset") == 0) {
        m_inset = ParseRect(value);
        NeedUpdate();
    } else if (wcscmp(name, L"childpadding") == 0) {
        m_childPadding = _wtoi(value);
        NeedUpdate();
    } else if (wcscmp(name, L"vscrollbar") == 0) {
        EnableScrollBar(ParseBool(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent)
{
    CControlUI::SetManager(manager, parent);
    for (CControlUI* item : m_items) {
        item->SetManager(manager, this);
    }
}

RECT CContainerUI::InsetRect() const
{
    return RECT{m_rcItem.left + m_inset.left, m_rcItem.top + m_inset.top, m_rcItem.right - m_inset.right,
                m_rcItem.bottom - m_inset.bottom};
}

void CContainerUI::SetPos(const RECT& rc)
{
    CControlUI::SetPos(rc);
    RECT inner = InsetRect();
    int content = LayoutChildren(inner);
    int range = m_scrollEnabled ? std::max(0, content - static_cast<int>(inner.bottom - inner.top)) : 0;
    if (range != m_scrollRange || m_scrollPos.cy > range) {
        m_scrollRange = range;
        m_scrollPos.cy = std::min<LONG>(m_scrollPos.cy, range);
        LayoutChildren(inner);
    }
}

int CContainerUI::LayoutChildren(const RECT& rc)
{
    // Every child covers the whole area, less its padding, unless it has a fixed size.
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) {
            continue;
        }
        const RECT& pad = item->GetPadding();
        RECT child = {rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
        if (item->GetFixedWidth() > 0) {
            child.right = child.left + item->GetFixedWidth();
        }
        if (item->GetFixedHeight() > 0) {
            child.bottom = child.top + item->GetFixedHeight();
        }
        item->SetPos(child);
    }
    return rc.bottom - rc.top;
}

CControlUI* CContainerUI::FindControlByName(const std::wstring& name)
{
    if (CControlUI* self = CControlUI::FindControlByName(name)) {
        return self;
    }
    return FindSubControl(name);
}

CControlUI* CContainerUI::FindControlAt(POINT pt)
{
    if (!IsVisible() || !PtInRect(&m_rcItem, pt)) {
        return nullptr;
    }
    if (IsOnScrollBar(pt)) {
        return this;  // the bar lies over the children
    }
    for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) {
        if (CControlUI* found = (*item)->FindControlAt(pt)) {
            return found;
        }
    }
    return m_mouseEnabled ? this : nullptr;
}

void CContainerUI::VisitTree(const std::function<void(CControlUI*)>& visit)
{
    visit(this);
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->VisitTree(visit);
    }
}

void CContainerUI::DoEvent(TEventUI& event)
{
    if (event.Type == UIEVENT_SCROLLWHEEL && m_scrollEnabled && m_scrollRange > 0) {
        int notches = GET_WHEEL_DELTA_WPARAM(event.wParam) / WHEEL_DELTA;
        SetScrollPos(SIZE{0, m_scrollPos.cy - notches * kWheelStep});
        return;
    }
    if (event.pSender == this && HandleScrollBarEvent(event)) {
        return;
    }
    CControlUI::DoEvent(event);
}

bool CContainerUI::IsOnScrollBar(POINT pt) const
{
    if (!m_scrollEnabled || m_scrollRange <= 0) {
        return false;
    }
    RECT inner = InsetRect();
    return pt.x >= inner.right - kScrollBarHitWidth && pt.x < inner.right && pt.y >= inner.top && pt.y < inner.bottom;
}

RECT CContainerUI::ScrollThumbRect() const
{
    RECT inner = InsetRect();
    int track = inner.bottom - inner.top;
    int content = track + m_scrollRange;
    int thumb = std::min(track, std::max(kMinThumb, track * track / std::max(content, 1)));
    int top = inner.top + (m_scrollRange > 0 ? (track - thumb) * m_scrollPos.cy / m_scrollRange : 0);
    return RECT{inner.right - kScrollBarWidth, top, inner.right, top + thumb};
}

bool CContainerUI::HandleScrollBarEvent(const TEventUI& event)
{
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN: {
        if (!IsOnScrollBar(event.ptMouse)) {
            return false;
        }
        RECT thumb = ScrollThumbRect();
        RECT inner = InsetRect();
        if (event.ptMouse.y < thumb.top) {
            SetScrollPos(SIZE{0, m_scrollPos.cy - (inner.bottom - inner.top)});
        } else if (event.ptMouse.y >= thumb.bottom) {
            SetScrollPos(SIZE{0, m_scrollPos.cy + (inner.bottom - inner.top)});
        } else {
            m_dragging = true;
            m_dragOffset = event.ptMouse.y - thumb.top;
        }
        return true;
    }
    case UIEVENT_MOUSEMOVE: {
        if (!m_dragging) {
            return false;
        }
        RECT inner = InsetRect();
        RECT thumb = ScrollThumbRect();
        int free = (inner.bottom - inner.top) - (thumb.bottom - thumb.top);
        int top = event.ptMouse.y - m_dragOffset - inner.top;
        if (free > 0) {
            SetScrollPos(SIZE{0, static_cast<LONG>(static_cast<long long>(top) * m_scrollRange / free)});
        }
        return true;
    }
    case UIEVENT_BUTTONUP:
        if (!m_dragging) {
            return false;
        }
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

void CContainerUI::DoPaint(HDC dc, const RECT& rcPaint)
{
    RECT visible;
    if (!IntersectRect(&visible, &rcPaint, &m_rcItem)) {
        return;
    }
    CControlUI::DoPaint(dc, rcPaint);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    for (CControlUI* item : m_items) {
        if (item->IsVisible() && !item->IsLayoutDeferred()) {
            item->DoPaint(dc, visible);
        }
    }
    RestoreDC(dc, saved);
    if (m_scrollRange > 0) {
        CRenderEngine::FillColor(dc, ScrollThumbRect(), m_dragging ? 0x99000000 : 0x66000000);
    }
}

int CContainerUI::LayoutInLine(const RECT& rc, bool vertical, int scroll)
{
    // "Along" is the axis the children follow each other on, "across" the other one.
    auto along = [vertical](const CControlUI* c) { return vertical ? c->GetFixedHeight() : c->GetFixedWidth(); };
    auto across = [vertical](const CControlUI* c) { return vertical ? c->GetFixedWidth() : c->GetFixedHeight(); };
    auto padAlong = [vertical](const CControlUI* c) { return vertical ? PaddedHeight(c) : PaddedWidth(c); };
    auto padAcross = [vertical](const CControlUI* c) { return vertical ? PaddedWidth(c) : PaddedHeight(c); };
    int fixed = 0;
    int autos = 0;
    int shown = 0;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) {
            continue;
        }
        ++shown;
        fixed += padAlong(item) + std::max(0, along(item));
        autos += along(item) > 0 ? 0 : 1;
    }
    fixed += shown > 1 ? m_childPadding * (shown - 1) : 0;
    int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    int breadth = vertical ? rc.right - rc.left : rc.bottom - rc.top;
    int autoSize = autos > 0 ? std::max(0, (length - fixed) / autos) : 0;
    int position = (vertical ? rc.top : rc.left) - scroll;
    // A scrolling list lays out only the children it shows; the others keep a place.
    bool deferHidden = vertical && m_scrollEnabled;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) {
            continue;
        }
        const RECT& pad = item->GetPadding();
        int size = along(item) > 0 ? along(item) : autoSize;
        int cross = across(item) > 0 ? across(item) : breadth - padAcross(item);
        position += vertical ? pad.top : pad.left;
        if (vertical) {
            RECT place = {rc.left + pad.left, position, rc.left + pad.left + cross, position + size};
            if (deferHidden && (place.bottom <= rc.top || place.top >= rc.bottom)) {
                item->PlaceOutOfView(place);
            } else {
                item->SetPos(place);
            }
        } else {
            item->SetPos(RECT{position, rc.top + pad.top, position + size, rc.top + pad.top + cross});
        }
        position += size + (vertical ? pad.bottom : pad.right) + m_childPadding;
    }
    return fixed + autoSize * autos;
}

int CVerticalLayoutUI::LayoutChildren(const RECT& rc) { return LayoutInLine(rc, true, m_scrollPos.cy); }

int CHorizontalLayoutUI::LayoutChildren(const RECT& rc)
{
    LayoutInLine(rc, false, 0);
    return rc.bottom - rc.top;  // nothing overflows vertically
}

bool CTabLayoutUI::SelectItem(int index)
{
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    m_curSel = index;
    ShowSelectedOnly();
    NeedUpdate();
    return true;
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index)
{
    if (!CContainerUI::AddAt(control, index)) {
        return false;
    }
    ShowSelectedOnly();
    return true;
}

bool CTabLayoutUI::InsertItems(int index, const std::vector<CControlUI*>& controls)
{
    if (!CContainerUI::InsertItems(index, controls)) {
        return false;
    }
    ShowSelectedOnly();
    return true;
}

void CTabLayoutUI::ShowSelectedOnly()
{
    for (int i = 0; i < GetCount(); ++i) {
        m_items[i]->SetVisible(i == m_curSel);
    }
}

void CTabLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"selectedid") == 0) {
        m_curSel = _wtoi(value);
        SelectItem(m_curSel);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

}  // namespace UiLib
