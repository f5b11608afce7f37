#pragma once
// The about dialog and the feedback dialog: the same window over two layouts.
#include "WindowBase.h"

class CAboutDlg : public IWindowBase {
public:
    const wchar_t* GetWindowClassName() const override { return L"DUROROVURIDA_USERINFO_wnd"; }
    const wchar_t* GetLayoutFile() const override { return L"About.xml"; }
    // Shows "Tarvo" and the version in "productName" when the layout has it.
    void Init() override;
    void Notify(UiLib::TNotifyUI& msg) override;
    void Close(UINT code = IDOK) override;
};

class CFeedBackDlg : public CAboutDlg {
public:
    const wchar_t* GetLayoutFile() const override { return L"feedback.xml"; }
};
