#pragma once
// The handler of each browser's own request context: a cookie manager over the profile folder,
// made on first use and made again when the browser should see what other browsers stored.
#include <mutex>
#include <string>
#include "cef_request_context.h"

class WXRequestContextHandler : public CefRequestContextHandler {
public:
    explicit WXRequestContextHandler(const std::wstring& profilePath) : m_path(profilePath) {}
    const std::wstring& Path() const { return m_path; }

    // Engine IO thread.
    CefRefPtr<CefCookieManager> GetCookieManager() override;
    // A new manager over the folder in place of the kept one.
    void RecreateCookieManager();
    // Asks the manager (made when there is none) to write its store; false when that was refused.
    bool FlushCookieStore();

private:
    CefRefPtr<CefCookieManager> CreateManager();

    const std::wstring m_path;
    std::mutex m_lock;  // guards m_manager; no engine call is made while it is held
    CefRefPtr<CefCookieManager> m_manager;
    IMPLEMENT_REFCOUNTING(WXRequestContextHandler);
};

// The folder "tmp\<executable's base name>" beside the executable; not created here.
std::wstring ProfilePath();
