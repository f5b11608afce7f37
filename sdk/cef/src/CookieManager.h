#pragma once
// The layer's cookie managers: cookies in memory, read from a folder's store at the manager's first
// request (on TID_IO, so after what earlier requests there wrote), changes written back when flushed, when the manager goes and (the global one) at
// CefShutdown. Requests and visits run on TID_IO; callbacks are posted there.
#include <mutex>
#include <string>
#include <vector>
#include "CookieJar.h"
#include "cef_cookie.h"
#include "cef_request_context.h"

class CookieManagerImpl : public CefCookieManager {
public:
    CookieManagerImpl(const std::wstring& folder, bool persistSessionCookies);
    ~CookieManagerImpl() override;

    bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) override;
    bool VisitUrlCookies(const CefString& url, bool includeHttpOnly, CefRefPtr<CefCookieVisitor> visitor) override;
    bool SetCookie(const CefString& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) override;
    bool DeleteCookies(const CefString& url, const CefString& cookieName,
                       CefRefPtr<CefDeleteCookiesCallback> callback) override;
    bool FlushStore(CefRefPtr<CefCompletionCallback> callback) override;

    // Around a page transfer on TID_IO: every cookie as a line for libcurl's cookie engine, and what
    // the transfer changed: the engine's cookies before it against those after it (what the
    // answers set, changed or expired).
    std::vector<std::string> TransferLines();
    void StoreTransferChanges(const std::vector<std::string>& before, const std::vector<std::string>& after);
    // Writes the changes not yet in the store; false when the store could not be written.
    bool Flush();

private:
    struct Change {
        bool set;  // false: removed
        CefCookie cookie;
    };
    // Under m_lock.
    void LoadOnce();
    void Put(const CefCookie& cookie);
    void RemoveAt(size_t index);
    bool Visit(const CookieAddress* address, bool includeHttpOnly, CefRefPtr<CefCookieVisitor> visitor);

    const std::wstring m_folder;
    const bool m_persistSessionCookies;
    std::mutex m_lock;
    bool m_loaded = false;
    std::vector<CefCookie> m_cookies;
    std::vector<Change> m_changes;
    IMPLEMENT_REFCOUNTING(CookieManagerImpl);
};

// The manager the requests of a context use (TID_IO): its handler's, else the global one.
CefRefPtr<CookieManagerImpl> CookieManagerFor(CefRefPtr<CefRequestContext> context);
// CefInitialize and CefShutdown: the global manager's folder; at the end it is written and released.
void StartGlobalCookieManager(const std::wstring& folder, bool persistSessionCookies);
void StopGlobalCookieManager();
