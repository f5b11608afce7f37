/*
 * Runs a modal message box and turns the clicked button into a result code. ShowHint builds the
 * dialog on its stack, Init fills the layout with the text, and Notify ends the modal loop through
 * Close, whose code ShowHint returns.
 */
#include "DlgHint.h"

#include <objbase.h>

#include <utility>

#include "CenterWindow.h"

DlgHint::DlgHint(std::wstring text, std::wstring caption) : m_text(std::move(text)), m_caption(std::move(caption)) {}

void DlgHint::Init()
{
    IWindowBase::Init();
    // The cast gives null when the control is absent or no label; the box then opens without its
    // text.
    m_hintText = dynamic_cast<UiLib::CLabelUI*>(m_pm.FindControl(L"HintText"));
    if (m_hintText) {
        m_hintText->SetText(m_text);
        m_hintText->SetTextColor(0xFF333333);
    }
    // The cancel button serves as the single confirming button, so its click yields kHintButton.
    if (UiLib::CControlUI* button = m_pm.FindControl(L"btnCancel")) {
        button->SetText(L"确定");
    }
    if (UiLib::CControlUI* button = m_pm.FindControl(L"btnOK")) {
        button->SetVisible(false);
    }
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    CenterWindow(m_hWnd);
}

void DlgHint::Notify(UiLib::TNotifyUI& msg)
{
    if (msg.sType == L"click") {
        if (msg.pSender->GetName() == L"btnClose") {
            Close(kHintClosed);
        } else if (msg.pSender->GetName() == L"btnCancel") {
            Close(kHintButton);
        }
    }
    IWindowBase::Notify(msg);
}

int ShowHint(const std::wstring& text, const std::wstring& caption, HWND owner)
{
    HRESULT com = CoInitialize(nullptr);
    // Stays 0 when the window cannot be created.
    int code = 0;
    {
        // The inner scope destroys the dialog before COM is released.
        DlgHint hint(text, caption);
        if (hint.Create(owner, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_WINDOWEDGE, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
            code = static_cast<int>(hint.ShowModal());
        }
    }
    // S_FALSE, for COM already initialised on this thread, also counts as success and needs its
    // matching CoUninitialize; a failed call must not have one.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return code;
}
