#pragma once
// The base of every control: name, text, position, visibility, colours and images, painting and
// the default event handling (mouse events a control does not use go to its parent).
#include <windows.h>

#include <functional>
#include <string>

#include "UIDefine.h"

namespace UiLib {

class CPaintManagerUI;

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual const wchar_t* GetClass() const { return L"Control"; }

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    virtual std::wstring GetText() const { return m_text; }
    virtual void SetText(const std::wstring& text);

    virtual bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible = true);
    // Still part of its manager's tree (not taken out by Remove).
    bool IsInTree() const;
    // In the tree and visible with every ancestor.
    bool IsVisibleInTree() const;
    bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return m_mouseEnabled; }
    virtual bool IsFocused() const;
    virtual void SetFocus();
    // Buttons, options and edits: the caption strip does not drag the window over them.
    virtual bool IsInteractive() const { return false; }

    const RECT& GetPos() const { return m_rcItem; }
    // Places the control; only a changed place is repainted (old and new area).
    virtual void SetPos(const RECT& rc);
    // A scrolling container's child outside the visible area: the place is kept, the inside is
    // laid out only once the child comes into view.
    void PlaceOutOfView(const RECT& rc);
    bool IsLayoutDeferred() const { return m_layoutDeferred; }
    int GetFixedWidth() const { return m_fixedWidth; }
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return m_fixedHeight; }
    void SetFixedHeight(int height);
    const RECT& GetPadding() const { return m_padding; }

    DWORD GetBkColor() const { return m_bkColor; }
    void SetBkColor(DWORD argb);
    const std::wstring& GetBkImage() const { return m_bkImage; }
    void SetBkImage(const std::wstring& image);
    DWORD GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(DWORD argb);
    void SetBorderSize(int size);

    const std::wstring& GetToolTip() const { return m_toolTip; }
    void SetToolTip(const std::wstring& text) { m_toolTip = text; }

    virtual void SetAttribute(const wchar_t* name, const wchar_t* value);

    CControlUI* GetParent() const { return m_parent; }
    CPaintManagerUI* GetManager() const { return m_manager; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);
    // Once the control's manager has a window: controls with a window of their own create it.
    virtual void DoInit() {}

    virtual CControlUI* FindControlByName(const std::wstring& name);
    // Deepest visible control with mouse input under pt, or null.
    virtual CControlUI* FindControlAt(POINT pt);
    virtual void VisitTree(const std::function<void(CControlUI*)>& visit);
    bool IsAncestorOf(const CControlUI* control) const;

    virtual void DoEvent(TEventUI& event);
    virtual void DoPaint(HDC dc, const RECT& rcPaint);

    // Repaints the control's own area (nothing while it is out of view or out of the tree).
    void Invalidate();
    // Asks for a new layout; only controls whose place changes are repainted by it.
    void NeedUpdate();

protected:
    virtual void PaintBkColor(HDC dc);
    virtual void PaintBkImage(HDC dc);
    virtual void PaintStatusImage(HDC) {}
    virtual void PaintText(HDC) {}
    virtual void PaintBorder(HDC dc);

    CPaintManagerUI* m_manager = nullptr;
    CControlUI* m_parent = nullptr;
    std::wstring m_name;
    std::wstring m_text;
    std::wstring m_toolTip;
    RECT m_rcItem = {};
    RECT m_padding = {};
    int m_fixedWidth = 0;
    int m_fixedHeight = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_mouseEnabled = true;
    DWORD m_bkColor = 0;
    std::wstring m_bkImage;
    DWORD m_borderColor = 0;
    int m_borderSize = 0;
    bool m_layoutDeferred = false;
};

}  // namespace UiLib
