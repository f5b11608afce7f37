#pragma once
// A scrolling vertical list of elements with one selected element; elements take the list's item
// colours for their normal, hot and selected states.
#include <functional>

#include "UIContainer.h"

namespace UiLib {

class CListUI;

class CListContainerElementUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"ListContainerElement"; }

    CListUI* GetOwner() const { return m_owner; }
    void SetOwner(CListUI* owner) { m_owner = owner; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    bool IsSelected() const { return m_selected; }
    // Selects through the owner, so at most one element of a list is selected.
    bool Select(bool select = true);
    void SetSelectedState(bool selected);

    void DoEvent(TEventUI& event) override;

protected:
    void PaintBkColor(HDC dc) override;

private:
    CListUI* m_owner = nullptr;
    int m_index = -1;
    bool m_selected = false;
    bool m_hot = false;
};

class CListUI : public CVerticalLayoutUI {
public:
    CListUI();
    const wchar_t* GetClass() const override { return L"List"; }

    // An element's place comes from its own index.
    int GetItemIndex(CControlUI* control) const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    // Renumbers once; the selection follows its element.
    bool InsertItems(int index, const std::vector<CControlUI*>& controls) override;
    bool Remove(CControlUI* control) override;
    // Renumbers once; the selection follows its element, or goes with it.
    int RemoveItems(const std::function<bool(CControlUI*)>& doomed) override;
    void RemoveAll() override;
    int GetCurSel() const { return m_curSel; }
    // Selects the element at index (-1: none) and notifies "itemselect" when it changed.
    bool SelectItem(int index);
    // Reorders the elements (stable) and renumbers them.
    void SortItems(const std::function<bool(CControlUI*, CControlUI*)>& before);

    DWORD GetItemBkColor() const { return m_itemBkColor; }
    DWORD GetItemHotBkColor() const { return m_itemHotBkColor; }
    DWORD GetItemSelectedBkColor() const { return m_itemSelectedBkColor; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

private:
    // Gives the elements from index on their owner and place.
    void Renumber(int from = 0);

    int m_curSel = -1;
    DWORD m_itemBkColor = 0;
    DWORD m_itemHotBkColor = 0;
    DWORD m_itemSelectedBkColor = 0;
};

}  // namespace UiLib
