#include "WXRequestContextHandler.h"
#include "CEF3CookieManager.h"

CefRefPtr<CefCookieManager> WXRequestContextHandler::CreateManager()
{
    return CefCookieManager::CreateManager(m_path, true, new CompletionHandler());
}

CefRefPtr<CefCookieManager> WXRequestContextHandler::GetCookieManager()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_manager)
            return m_manager;
    }
    CefRefPtr<CefCookieManager> created = CreateManager();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_manager)
        m_manager = created;
    return m_manager;  // a manager made meanwhile by another thread wins; ours goes after the lock
}

void WXRequestContextHandler::RecreateCookieManager()
{
    CefRefPtr<CefCookieManager> created = CreateManager();
    std::lock_guard<std::mutex> guard(m_lock);
    m_manager.swap(created);  // the old one is released after the lock
}

bool WXRequestContextHandler::FlushCookieStore()
{
    CefRefPtr<CefCookieManager> manager = GetCookieManager();
    return manager && manager->FlushStore(new CompletionHandler());
}
