#pragma once
// The QR window: shows the account service's QR page in the WebBrowser control and closes with
// code 1 once the page has moved on to the portal's sign-in address with "token=" in it, or with
// code 2 when the operator closes it.
#include <string>

#include "DuiLib.h"
#include "QrAddresses.h"

class CScansignDlg : public DuiLib::WindowImplBase, public DuiLib::CWebBrowserEventHandler {
public:
    static const UINT kTokenFound = 1;
    static const UINT kClosedByOperator = 2;

    explicit CScansignDlg(const QrSignInAddresses& addresses);

    const wchar_t* GetWindowClassName() const override { return L"third_login_window"; }
    // The export owns the object and destroys it after the modal loop.
    void OnFinalMessage(HWND) override {}
    ~CScansignDlg() override = default;
    void PrepareWindow() override;
    const wchar_t* GetSkinFile() const override { return L"XML_third_login_window"; }
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Middle of the primary screen, size unchanged.
    virtual void CenterOnScreen();

    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnNavigateComplete(IDispatch* frame, VARIANT* url) override;

    const std::wstring& GetToken() const { return m_token; }
    const std::wstring& GetExtra() const { return m_extra; }

private:
    DuiLib::CWebBrowserUI* m_pWebBrowser = nullptr;
    std::wstring m_loginKind;
    std::wstring m_extra;  // nothing fills it
    std::wstring m_token;
    QrSignInAddresses m_addresses;
};
