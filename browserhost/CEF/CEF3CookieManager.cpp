#include "CEF3CookieManager.h"
#include "CookieRequest.h"
#include "cef_task.h"

namespace {
// Finishes its request when it has run, and as failed when it goes without having run (the IO
// thread refused it or ended first).
class CookieTask : public CefTask {
public:
    CookieTask(std::shared_ptr<CookieRequest> request, std::function<void()> work)
        : m_request(std::move(request)), m_work(std::move(work))
    {
    }
    ~CookieTask() override { m_request->Finish(false); }
    void Execute() override
    {
        m_work();
        m_request->Finish(true);
    }

private:
    std::shared_ptr<CookieRequest> m_request;
    std::function<void()> m_work;
    IMPLEMENT_REFCOUNTING(CookieTask);
};
}

CCEF3CookieVisitor::CCEF3CookieVisitor(std::shared_ptr<CookieRequest> request, bool deleteAfterRead)
    : m_request(std::move(request)), m_deleteAfterRead(deleteAfterRead)
{
}

CCEF3CookieVisitor::~CCEF3CookieVisitor()
{
    m_request->Finish(true);
}

bool CCEF3CookieVisitor::Visit(const CefCookie& cookie, int, int, bool& deleteCookie)
{
    m_request->Add(cookie);
    deleteCookie = m_deleteAfterRead;
    return true;
}

CCEF3CookieManager::CCEF3CookieManager() : m_manager(CefCookieManager::GetGlobalManager(new CompletionHandler()))
{
}

bool CCEF3CookieManager::RunOnIoAndWait(std::function<void()> work, void* event, DWORD timeoutMs)
{
    if (CefCurrentlyOn(TID_IO))
        return false;
    auto request = std::make_shared<CookieRequest>(static_cast<HANDLE>(event));
    CefPostTask(TID_IO, new CookieTask(request, std::move(work)));
    return request->Wait(timeoutMs);
}

bool CCEF3CookieManager::SetCookies(const CefString& url, std::vector<CefCookie>& cookies, void* event,
                                    DWORD timeoutMs)
{
    if (!m_manager)
        return false;
    CefRefPtr<CefCookieManager> manager = m_manager;
    return RunOnIoAndWait([manager, url, cookies]() mutable { IOT_SetCookie(manager, url, &cookies, nullptr); },
                          event, timeoutMs);
}

bool CCEF3CookieManager::DeleteCookies(const CefString& url, const CefString& cookieName, void* event,
                                       DWORD timeoutMs)
{
    if (!m_manager)
        return false;
    CefRefPtr<CefCookieManager> manager = m_manager;
    return RunOnIoAndWait([manager, url, cookieName] { IOT_DeleteCookie(manager, url, cookieName, nullptr); },
                          event, timeoutMs);
}

std::vector<CefCookie> CCEF3CookieManager::GetCookie(const CefString& url, bool deleteAfterRead, void* event,
                                                     bool* completed, DWORD timeoutMs)
{
    if (completed)
        *completed = false;
    m_manager = CefCookieManager::GetGlobalManager(new CompletionHandler());
    if (!m_manager || CefCurrentlyOn(TID_IO))
        return std::vector<CefCookie>();
    auto request = std::make_shared<CookieRequest>(static_cast<HANDLE>(event));
    // The engine holds the only reference and lets go of it when the visit is over.
    if (!m_manager->VisitUrlCookies(url, false, new CCEF3CookieVisitor(request, deleteAfterRead)))
        return std::vector<CefCookie>();
    bool finished = request->Wait(timeoutMs);
    if (completed)
        *completed = finished;
    return request->Cookies();
}

void CCEF3CookieManager::IOT_SetCookie(CefRefPtr<CefCookieManager> manager, const CefString& url,
                                       std::vector<CefCookie>* cookies, void* event)
{
    for (const CefCookie& cookie : *cookies)
        manager->SetCookie(url, cookie, new SetCookieHandler());
    if (event)
        SetEvent(static_cast<HANDLE>(event));
}

void CCEF3CookieManager::IOT_DeleteCookie(CefRefPtr<CefCookieManager> manager, const CefString& url,
                                          const CefString& cookieName, void* event)
{
    manager->DeleteCookies(url, cookieName, new DeleteCookieHandler());
    if (event)
        SetEvent(static_cast<HANDLE>(event));
}
