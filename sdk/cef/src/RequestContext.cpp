#include "Browser.h"
#include "cef_request_context.h"

namespace {
class RequestContextImpl : public CefRequestContext {
public:
    RequestContextImpl(const CefRequestContextSettings& settings, CefRefPtr<CefRequestContextHandler> handler,
                       bool global)
        : m_settings(settings), m_handler(handler), m_global(global)
    {
    }
    bool IsGlobal() override { return m_global; }
    CefString GetCachePath() override { return m_settings.cache_path; }
    CefRefPtr<CefRequestContextHandler> GetHandler() override { return m_handler; }
    const CefRequestContextSettings& Settings() const { return m_settings; }

private:
    CefRequestContextSettings m_settings;
    CefRefPtr<CefRequestContextHandler> m_handler;
    bool m_global;
    IMPLEMENT_REFCOUNTING(RequestContextImpl);
};
}

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext()
{
    static CefRefPtr<CefRequestContext> global = new RequestContextImpl(CefRequestContextSettings(), nullptr, true);
    return global;
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(const CefRequestContextSettings& settings,
                                                              CefRefPtr<CefRequestContextHandler> handler)
{
    return new RequestContextImpl(settings, handler, false);
}

CefRequestContextSettings RequestContextSettings(CefRefPtr<CefRequestContext> context)
{
    return static_cast<RequestContextImpl*>(context.get())->Settings();
}
