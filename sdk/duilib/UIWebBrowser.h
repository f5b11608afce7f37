#pragma once
// The kit's wrapper of the WebBrowser control, standing in for the Internet Explorer control: a
// child window that fetches pages over HTTP(S), follows redirects and meta refresh, shows the
// page's title and address, and reports its events to one handler, always later, through the
// window's message loop and never inside Navigate2.
#include <oaidl.h>

#include <map>
#include <memory>
#include <string>

#include "UIControl.h"

namespace DuiLib {

class CWebNavigation;

// The control's events; the defaults do nothing. frame is null: the control has no frames.
class CWebBrowserEventHandler {
public:
    virtual ~CWebBrowserEventHandler() = default;
    // NavigateComplete2: the control arrived at an address (url is a VT_BSTR), for every address
    // a navigation, a redirect chain or a refresh ends at.
    virtual void OnNavigateComplete(IDispatch* frame, VARIANT* url) {}
    // DocumentComplete: the document at that address is shown.
    virtual void OnDocumentComplete(IDispatch* frame, VARIANT* url) {}
    // NavigateError: the address could not be fetched (status is the transfer's error code); the
    // control shows its own error page.
    virtual void OnNavigateError(IDispatch* frame, VARIANT* url, int status) {}
    virtual void OnTitleChange(const wchar_t* title) {}
};

class CWebBrowserUI : public UiLib::CControlUI {
public:
    // The WebBrowser control's class id, as layouts name it.
    static const wchar_t kClassId[];
    // The window class of the control's own window.
    static const wchar_t kViewClass[];

    CWebBrowserUI();
    ~CWebBrowserUI() override;
    const wchar_t* GetClass() const override { return L"WebBrowser"; }

    // "clsid", "delaycreate" (false: the window is made with the layout), "autonavi" and
    // "homepage" (navigated to once the window exists when autonavi is true).
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void DoInit() override;
    void SetPos(const RECT& rc) override;
    void SetVisible(bool visible = true) override;

    void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) { m_handler = handler; }
    // Starts a navigation (about:blank, http or https) and cancels the one under way.
    void Navigate2(const wchar_t* url);
    const std::wstring& GetLocationURL() const { return m_location; }
    const std::wstring& GetTitle() const { return m_title; }
    HWND GetHostWindow() const { return m_view; }

private:
    static LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateView();
    void Arrive(unsigned serial);
    void ShowError(const std::wstring& url, int code, const std::string& reason);
    // NavigateComplete2, TitleChange, DocumentComplete; false when a handler destroyed the control.
    bool FireArrival(const std::wstring& location);
    void Refresh(unsigned serial);
    void SyncView();
    void PaintView(HDC dc);

    CWebBrowserEventHandler* m_handler = nullptr;
    std::wstring m_clsid;
    std::wstring m_homePage;
    bool m_delayCreate = true;
    bool m_autoNavigate = false;
    bool m_createFailed = false;
    HWND m_view = nullptr;
    std::wstring m_location;
    std::wstring m_title;
    std::wstring m_error;
    unsigned m_serial = 0;
    std::wstring m_refreshTarget;
    std::map<unsigned, std::unique_ptr<CWebNavigation>> m_navigations;
    // Cleared by the destructor: a handler that destroys the control inside an event stops the rest.
    std::shared_ptr<bool> m_alive;
};

}  // namespace DuiLib
