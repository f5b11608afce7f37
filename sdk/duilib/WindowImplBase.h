#pragma once
// The kit's window base: a frameless window built from the layout that a "res.xml" id names in
// the archive handed over with CPaintManagerUI::SetResourceZip, with a modal loop (ShowModal)
// that returns the code given to Close. The window library's IWindowBase does the work.
#include "WindowBase.h"

namespace DuiLib {

class WindowImplBase : public IWindowBase {
public:
    // The kit's slots, in their order.
    const wchar_t* GetWindowClassName() const override = 0;
    void OnFinalMessage(HWND hwnd) override;
    ~WindowImplBase() override = default;
    // Once the controls exist, inside Create.
    virtual void PrepareWindow() {}
    // The layout's id in "res.xml".
    virtual const wchar_t* GetSkinFile() const = 0;
    // WM_CREATE: builds the controls from the layout; -1 when it cannot be loaded.
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // Elements of the kit beyond the window library's: "WebBrowser".
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

private:
    void Init() final { PrepareWindow(); }
    const wchar_t* GetLayoutFolder() const final { return L""; }
    const wchar_t* GetLayoutFile() const final;
    int GetLayoutResourceType() const final;
};

}  // namespace DuiLib
