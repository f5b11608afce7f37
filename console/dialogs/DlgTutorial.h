#pragma once
// The first-run tutorial: seven pages, each with a button to the next; the last one ends it.
#include "WindowBase.h"

class DlgTutorial : public IWindowBase {
public:
    const wchar_t* GetWindowClassName() const override { return L"DlgTutorial"; }
    const wchar_t* GetLayoutFile() const override { return L"tutorial.xml"; }
    void Init() override;
    void Notify(UiLib::TNotifyUI& msg) override;

private:
    UiLib::CTabLayoutUI* m_tab = nullptr;
};
