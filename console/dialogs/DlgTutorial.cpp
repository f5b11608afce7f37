/*
 * Leads through the tutorial by the number at the end of each button's name, which picks the next
 * tab or ends the dialog.
 */
#include "DlgTutorial.h"

#include "CenterWindow.h"

namespace {

// "btnNext1" ... "btnNext7" give 1 ... 7; anything else 0.
int NextButtonNumber(const std::wstring& name)
{
    const std::wstring prefix = L"btnNext";
    // Exactly one character may follow the prefix, so "btnNext" and "btnNext10" both give 0.
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    wchar_t digit = name.back();
    return digit >= L'1' && digit <= L'7' ? digit - L'0' : 0;
}

}  // namespace

void DlgTutorial::Init()
{
    IWindowBase::Init();
    m_tab = dynamic_cast<UiLib::CTabLayoutUI*>(m_pm.FindControl(L"tab"));
    CenterWindow(m_hWnd);
}

void DlgTutorial::Notify(UiLib::TNotifyUI& msg)
{
    IWindowBase::Notify(msg);
    if (msg.sType != L"click") {
        return;
    }
    int number = NextButtonNumber(msg.pSender->GetName());
    if (number == 7) {
        Close(0);
    } else if (number > 0 && m_tab) {
        // Tab indexes start at 0, so "btnNext1" on the first page opens index 1, the second page.
        m_tab->SelectItem(number);
    }
}
