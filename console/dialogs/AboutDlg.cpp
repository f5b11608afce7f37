/*
 * Shows the console's version when the layout has a place for it, and closes the window on the
 * close button.
 */
#include "AboutDlg.h"

#include "CenterWindow.h"
#include "ConsoleVersion.h"
#include "TextConvert.h"
#include "WindowSteps.h"

void CAboutDlg::Init()
{
    IWindowBase::Init();
    if (UiLib::CControlUI* product = m_pm.FindControl(L"productName")) {
        product->SetText(L"Tarvo" + AnsiToWideString(kConsoleVersion));
    }
    CenterWindow(m_hWnd);
}

void CAboutDlg::Notify(UiLib::TNotifyUI& msg)
{
    if (msg.sType == L"click" && msg.pSender->GetName() == L"btnClose") {
        // Posted, so the base class below still handles this click before the window closes.
        PostMessageW(WM_CLOSE);
    }
    IWindowBase::Notify(msg);
}

void CAboutDlg::Close(UINT code) { StopAnimationAndClose(*this, code); }
