#pragma once
// Per-browser request contexts.
#include "cef_base.h"
#include "cef_cookie.h"

struct CefRequestContextSettings {
    CefString cache_path;
    int persist_session_cookies = 0;
    int ignore_certificate_errors = 0;
    CefString accept_language_list;
};

class CefRequestContextHandler : public CefBase {
public:
    // Asked on TID_IO for every request of the context; null: the global manager.
    virtual CefRefPtr<CefCookieManager> GetCookieManager() { return nullptr; }
};

class CefRequestContext : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefRequestContext> GetGlobalContext();
    CEF_EXPORT static CefRefPtr<CefRequestContext> CreateContext(const CefRequestContextSettings& settings,
                                                                 CefRefPtr<CefRequestContextHandler> handler);
    virtual bool IsGlobal() = 0;
    virtual CefString GetCachePath() = 0;
    virtual CefRefPtr<CefRequestContextHandler> GetHandler() = 0;
};
