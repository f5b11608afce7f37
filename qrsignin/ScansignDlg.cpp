#include "ScansignDlg.h"

namespace {
const wchar_t kWeChatLogin[] = L"wechat_login";
}

CScansignDlg::CScansignDlg(const QrSignInAddresses& addresses) : m_addresses(addresses) {}

LRESULT CScansignDlg::OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    try {
        // -1 when the layout cannot be loaded: no window is made that the operator could not close.
        return WindowImplBase::OnCreate(message, wParam, lParam, handled);
    } catch (...) {
        return -1;
    }
}

void CScansignDlg::PrepareWindow()
{
    m_loginKind = kWeChatLogin;
    try {
        if (!m_pWebBrowser) {
            m_pWebBrowser = dynamic_cast<DuiLib::CWebBrowserUI*>(m_pm.FindControl(L"webBrowser"));
            if (m_pWebBrowser) {
                m_pWebBrowser->SetWebBrowserEventHandler(this);
                if (m_loginKind == kWeChatLogin)
                    m_pWebBrowser->Navigate2(L"about:blank");
            }
        }
    } catch (...) {
    }
    CenterOnScreen();
}

void CScansignDlg::CenterOnScreen()
{
    if (!IsWindow(m_hWnd))
        return;
    RECT rc = {};
    GetWindowRect(m_hWnd, &rc);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    SetWindowPos(m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScansignDlg::Notify(DuiLib::TNotifyUI& msg)
{
    try {
        if (msg.sType != L"click" || !msg.pSender)
            return;
        const std::wstring& name = msg.pSender->GetName();
        if (name == L"btnMin")
            ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (name == L"btnClose")
            Close(kClosedByOperator);
    } catch (...) {
    }
}

void CScansignDlg::OnNavigateComplete(IDispatch*, VARIANT* url)
{
    try {
        if (!url || url->vt != VT_BSTR || !url->bstrVal)
            return;
        const std::wstring address(url->bstrVal, SysStringLen(url->bstrVal));
        if (address.empty() || m_loginKind != kWeChatLogin)
            return;
        if (address == L"about:blank") {
            if (m_pWebBrowser)
                m_pWebBrowser->Navigate2(QrPageAddress(m_addresses).c_str());
            return;
        }
        std::wstring token;
        if (TokenFromPortalAddress(address, m_addresses.portalUrl, token)) {
            m_token = token;
            Close(kTokenFound);
        }
    } catch (...) {
    }
}
