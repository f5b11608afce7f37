#include "UIList.h"

#include <algorithm>
#include <cwchar>

#include "UIManager.h"
#include "UIRender.h"

namespace UiLib {

bool CListContainerElementUI::Select(bool select)
{
    if (!m_owner) {
        SetSelectedState(select);
        return true;
    }
    if (select) {
        return m_owner->SelectItem(m_index);
    }
    if (m_owner->GetCurSel() == m_index) {
        return m_owner->SelectItem(-1);
    }
    return true;
}

void CListContainerElementUI::SetSelectedState(bool selected)
{
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    Invalidate();
}

void CListContainerElementUI::DoEvent(TEventUI& event)
{
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        if (m_hot != (event.Type == UIEVENT_MOUSEENTER)) {
            m_hot = event.Type == UIEVENT_MOUSEENTER;
            Invalidate();
        }
        break;
    case UIEVENT_BUTTONDOWN:
        if (IsEnabled()) {
            Select(true);
        }
        break;
    case UIEVENT_SCROLLWHEEL:
        CContainerUI::DoEvent(event);
        break;
    default:
        break;
    }
}

void CListContainerElementUI::PaintBkColor(HDC dc)
{
    if (m_owner) {
        DWORD color = m_selected ? m_owner->GetItemSelectedBkColor() : m_hot ? m_owner->GetItemHotBkColor() : 0;
        CRenderEngine::FillColor(dc, m_rcItem, color ? color : m_owner->GetItemBkColor());
    }
    CContainerUI::PaintBkColor(dc);
}

CListUI::CListUI() { m_scrollEnabled = true; }

int CListUI::GetItemIndex(CControlUI* control) const
{
    auto* element = dynamic_cast<CListContainerElementUI*>(control);
    if (element && element->GetOwner() == this && GetItemAt(element->GetIndex()) == control) {
        return element->GetIndex();
    }
    return CVerticalLayoutUI::GetItemIndex(control);
}

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index)
{
    if (!CVerticalLayoutUI::AddAt(control, index)) {
        return false;
    }
    if (m_curSel >= index) {
        ++m_curSel;
    }
    Renumber(index);  // the elements before it keep their places
    return true;
}

bool CListUI::InsertItems(int index, const std::vector<CControlUI*>& controls)
{
    if (!CVerticalLayoutUI::InsertItems(index, controls)) {
        return false;
    }
    if (m_curSel >= index) {
        m_curSel += static_cast<int>(controls.size());
    }
    Renumber(index);
    return true;
}

bool CListUI::Remove(CControlUI* control)
{
    int index = GetItemIndex(control);
    if (index < 0) {
        return false;
    }
    if (auto* element = dynamic_cast<CListContainerElementUI*>(control)) {
        element->SetOwner(nullptr);
    }
    if (m_curSel == index) {
        m_curSel = -1;
    } else if (m_curSel > index) {
        --m_curSel;
    }
    CVerticalLayoutUI::Remove(control);
    Renumber(index);
    return true;
}

int CListUI::RemoveItems(const std::function<bool(CControlUI*)>& doomed)
{
    CControlUI* selected = GetItemAt(m_curSel);
    const int removed = CVerticalLayoutUI::RemoveItems([&](CControlUI* item) {
        if (!doomed(item)) {
            return false;
        }
        if (auto* element = dynamic_cast<CListContainerElementUI*>(item)) {
            element->SetOwner(nullptr);
        }
        if (item == selected) {
            selected = nullptr;
        }
        return true;
    });
    if (removed > 0) {
        Renumber();
        m_curSel = selected ? GetItemIndex(selected) : -1;
    }
    return removed;
}

void CListUI::RemoveAll()
{
    for (CControlUI* item : m_items) {
        if (auto* element = dynamic_cast<CListContainerElementUI*>(item)) {
            element->SetOwner(nullptr);
        }
    }
    m_curSel = -1;
    CVerticalLayoutUI::RemoveAll();
}

bool CListUI::SelectItem(int index)
{
    if (index == m_curSel) {
        return true;
    }
    if (index >= GetCount()) {
        return false;
    }
    if (auto* old = dynamic_cast<CListContainerElementUI*>(GetItemAt(m_curSel))) {
        old->SetSelectedState(false);
    }
    m_curSel = index;
    if (auto* element = dynamic_cast<CListContainerElementUI*>(GetItemAt(index))) {
        element->SetSelectedState(true);
    }
    if (m_manager && index >= 0) {
        m_manager->SendNotify(this, L"itemselect", index);
    }
    return true;
}

void CListUI::SortItems(const std::function<bool(CControlUI*, CControlUI*)>& before)
{
    CControlUI* selected = GetItemAt(m_curSel);
    std::stable_sort(m_items.begin(), m_items.end(), before);
    m_curSel = GetItemIndex(selected);
    Renumber();
    NeedUpdate();
}

void CListUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"itembkcolor") == 0) {
        m_itemBkColor = ParseColor(value);
    } else if (wcscmp(name, L"itemhotbkcolor") == 0) {
        m_itemHotBkColor = ParseColor(value);
    } else if (wcscmp(name, L"itemselectedbkcolor") == 0) {
        m_itemSelectedBkColor = ParseColor(value);
    } else {
        CVerticalLayoutUI::SetAttribute(name, value);
    }
}

void CListUI::Renumber(int from)
{
    for (int i = std::max(from, 0); i < GetCount(); ++i) {
        if (auto* element = dynamic_cast<CListContainerElementUI*>(m_items[i])) {
            element->SetOwner(this);
            element->SetIndex(i);
        }
    }
}

}  // namespace UiLib
