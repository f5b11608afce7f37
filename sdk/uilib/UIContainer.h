#pragma once
// Containers own their children. The plain container stacks them over its whole area; the
// vertical and horizontal layouts place them one after another (fixed sizes first, the rest
// shared); the tab layout shows one child at a time.
#include <functional>
#include <vector>

#include "UIControl.h"

namespace UiLib {

class CContainerUI : public CControlUI {
public:
    ~CContainerUI() override;
    const wchar_t* GetClass() const override { return L"Container"; }

    int GetCount() const { return static_cast<int>(m_items.size()); }
    CControlUI* GetItemAt(int index) const;
    // The child's place; -1 for a control that is not a child.
    virtual int GetItemIndex(CControlUI* control) const;
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes and destroys the child.
    virtual bool Remove(CControlUI* control);
    // Removes and destroys, in one pass, every child that doomed picks; the others keep their
    // order. Returns how many went.
    virtual int RemoveItems(const std::function<bool(CControlUI*)>& doomed);
    // Inserts controls at index, in their order, in one pass. All or none: false, the controls
    // still the caller's, when index is out of range or a control is null, a child already or
    // given twice.
    virtual bool InsertItems(int index, const std::vector<CControlUI*>& controls);
    virtual void RemoveAll();
    CControlUI* FindSubControl(const std::wstring& name);

    SIZE GetScrollPos() const { return m_scrollPos; }
    void SetScrollPos(SIZE pos);
    SIZE GetScrollRange() const { return SIZE{0, m_scrollRange}; }
    void EnableScrollBar(bool vertical) { m_scrollEnabled = vertical; }

    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
    void SetPos(const RECT& rc) override;
    CControlUI* FindControlByName(const std::wstring& name) override;
    CControlUI* FindControlAt(POINT pt) override;
    void VisitTree(const std::function<void(CControlUI*)>& visit) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC dc, const RECT& rcPaint) override;

protected:
    RECT InsetRect() const;
    // Places the children inside rc and returns the height of their content.
    virtual int LayoutChildren(const RECT& rc);
    // Places the visible children one after another, down or across: fixed sizes first, the rest
    // shared equally; returns the length of the content along that direction.
    int LayoutInLine(const RECT& rc, bool vertical, int scroll);
    void DestroyChild(CControlUI* control);
    // A control that has just joined m_items takes this container as its parent.
    void AdoptChild(CControlUI* control);
    // The vertical scroll bar: drawn at the right edge while there is more than fits; a press on
    // the thumb drags it, a press above or below it scrolls by one page.
    bool IsOnScrollBar(POINT pt) const;
    RECT ScrollThumbRect() const;
    bool HandleScrollBarEvent(const TEventUI& event);

    std::vector<CControlUI*> m_items;
    RECT m_inset = {};
    int m_childPadding = 0;
    bool m_scrollEnabled = false;
    SIZE m_scrollPos = {};
    int m_scrollRange = 0;
    bool m_dragging = false;
    int m_dragOffset = 0;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"VerticalLayout"; }

protected:
    int LayoutChildren(const RECT& rc) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"HorizontalLayout"; }

protected:
    int LayoutChildren(const RECT& rc) override;
};

class CTabLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"TabLayout"; }

    int GetCurSel() const { return m_curSel; }
    bool SelectItem(int index);
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool InsertItems(int index, const std::vector<CControlUI*>& controls) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

private:
    void ShowSelectedOnly();

    int m_curSel = 0;
};

}  // namespace UiLib
