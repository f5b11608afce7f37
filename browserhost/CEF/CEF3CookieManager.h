#pragma once
// A blocking interface to the engine's global cookie manager for threads other than the engine's
// IO thread, and the callbacks its requests carry.
#include <windows.h>
#include <functional>
#include <memory>
#include <vector>
#include "../KQCEF2Export.h"
#include "cef_cookie.h"

class CookieRequest;

// The engine's cookie calls take a callback; nothing waits on these.
class KQCEF2_API CompletionHandler : public CefCompletionCallback {
public:
    void OnComplete() override {}
    IMPLEMENT_REFCOUNTING(CompletionHandler);
};

class KQCEF2_API SetCookieHandler : public CefSetCookieCallback {
public:
    void OnComplete(bool) override {}
    IMPLEMENT_REFCOUNTING(SetCookieHandler);
};

class KQCEF2_API DeleteCookieHandler : public CefDeleteCookiesCallback {
public:
    void OnComplete(int) override {}
    IMPLEMENT_REFCOUNTING(DeleteCookieHandler);
};

// Collects the visited cookies into its request; its end (the engine lets go of it when the visit
// is over) finishes the request.
class KQCEF2_API CCEF3CookieVisitor : public CefCookieVisitor {
public:
    CCEF3CookieVisitor(std::shared_ptr<CookieRequest> request, bool deleteAfterRead);
    ~CCEF3CookieVisitor() override;
    bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override;

private:
    std::shared_ptr<CookieRequest> m_request;
    bool m_deleteAfterRead;
    IMPLEMENT_REFCOUNTING(CCEF3CookieVisitor);
};

// Copies share the manager. Each request waits at most timeoutMs for the engine's IO thread and is
// refused on that thread itself (it would wait for itself); a request that ends after its wait
// works on its own copies. The caller's event, when given, is
// signalled once for every request made; it need not be reset before the next call.
class KQCEF2_API CCEF3CookieManager {
public:
    static const DWORD kWaitMs = 10000;

    CCEF3CookieManager();

    // True once the engine set every cookie of the list (whatever each one's outcome); false
    // without a manager or when the request was refused or not run in time.
    bool SetCookies(const CefString& url, std::vector<CefCookie>& cookies, void* event, DWORD timeoutMs = kWaitMs);
    // The cookies a request to url carries, without HttpOnly ones; deleted as they are read when
    // asked. completed (optional) tells whether the engine ran the whole visit in time.
    std::vector<CefCookie> GetCookie(const CefString& url, bool deleteAfterRead, void* event,
                                     bool* completed = nullptr, DWORD timeoutMs = kWaitMs);
    // Deletes the cookies of url with that name (the engine's rules for an empty url or name).
    bool DeleteCookies(const CefString& url, const CefString& cookieName, void* event, DWORD timeoutMs = kWaitMs);

    // On the engine's IO thread: the requests themselves, then SetEvent(event) when event is set.
    static void IOT_SetCookie(CefRefPtr<CefCookieManager> manager, const CefString& url,
                              std::vector<CefCookie>* cookies, void* event);
    static void IOT_DeleteCookie(CefRefPtr<CefCookieManager> manager, const CefString& url,
                                 const CefString& cookieName, void* event);

private:
    // Runs the work on the IO thread and waits for it; the work owns what it uses.
    static bool RunOnIoAndWait(std::function<void()> work, void* event, DWORD timeoutMs);

    CefRefPtr<CefCookieManager> m_manager;
};
