#pragma once
// A text field backed by a native edit control placed over the control's area: hint text while
// empty, password mode, "textchanged" on every change.
#include "UILabel.h"

namespace UiLib {

class CEditUI : public CLabelUI {
public:
    ~CEditUI() override;
    const wchar_t* GetClass() const override { return L"Edit"; }
    bool IsInteractive() const override { return true; }

    std::wstring GetText() const override;
    void SetText(const std::wstring& text) override;
    void SetEnabled(bool enabled = true) override;
    bool IsFocused() const override;
    void SetFocus() override;
    // Selects characters start..end (-1 for end: to the end of the text).
    void SetSel(long start, long end);
    void SetPasswordMode(bool password);
    const std::wstring& GetTipValue() const { return m_tipValue; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    HWND GetNativeWindow() const { return m_hwnd; }
    void DoInit() override;
    // Follows the control's place and visibility after a layout.
    void SyncNativeWindow();
    // WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC of the native window.
    LRESULT OnCtlColor(HDC dc);

protected:
    void PaintText(HDC) override {}

private:
    static LRESULT CALLBACK NativeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PaintTipValue();

    HWND m_hwnd = nullptr;
    WNDPROC m_nativeProc = nullptr;
    HBRUSH m_bkBrush = nullptr;
    std::wstring m_tipValue;
    DWORD m_tipValueColor = 0xFFBBBBBB;
    bool m_password = false;
    int m_maxChar = 255;
};

}  // namespace UiLib
