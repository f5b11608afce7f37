#pragma once
// Text and the clickable controls: labels, buttons with state images, and options (one of a group,
// or a check box when they have no group).
#include "UIControl.h"

namespace UiLib {

class CLabelUI : public CControlUI {
public:
    const wchar_t* GetClass() const override { return L"Label"; }

    void SetTextColor(DWORD argb);
    DWORD GetTextColor() const { return m_textColor; }
    void SetDisabledTextColor(DWORD argb);
    void SetFont(int font);
    int GetFont() const { return m_font; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

protected:
    void PaintText(HDC dc) override;

    DWORD m_textColor = 0xFF000000;
    DWORD m_disabledTextColor = 0;
    int m_font = -1;
    UINT m_textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_textPadding = {};
};

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    const wchar_t* GetClass() const override { return L"Button"; }
    bool IsInteractive() const override { return true; }

    void SetNormalImage(const std::wstring& image);
    void SetHotImage(const std::wstring& image);
    void SetPushedImage(const std::wstring& image);
    const std::wstring& GetNormalImage() const { return m_normalImage; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void DoEvent(TEventUI& event) override;
    // What a click does: notifies "click". The control may be gone from the tree afterwards.
    virtual void Activate();

protected:
    void PaintStatusImage(HDC dc) override;

    bool m_hot = false;
    bool m_pushed = false;
    std::wstring m_normalImage;
    std::wstring m_hotImage;
    std::wstring m_pushedImage;
    std::wstring m_disabledImage;
};

class COptionUI : public CButtonUI {
public:
    const wchar_t* GetClass() const override { return L"Option"; }

    bool IsSelected() const { return m_selected; }
    // Selecting one option of a group clears the others; a change notifies "selectchanged".
    void SetSelect(bool selected);
    const std::wstring& GetGroup() const { return m_group; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // "click" first, then the option toggles (a check box) or becomes the selected one of its group.
    void Activate() override;

protected:
    void PaintStatusImage(HDC dc) override;

    bool m_selected = false;
    std::wstring m_group;
    std::wstring m_selectedImage;
    DWORD m_selectedBkColor = 0;
};

}  // namespace UiLib
