#pragma once
// One cookie request that a caller waits for. The engine's side (a task, a visitor) shares it with
// the waiter, so what arrives never points into a stack that a timed-out wait has left.
#include <windows.h>
#include <mutex>
#include <vector>
#include "cef_cookie.h"

class CookieRequest {
public:
    // The caller's event (may be null) is signalled once when the request ends; the request keeps
    // a handle of its own to it, so the caller may close theirs at any time.
    explicit CookieRequest(HANDLE callerEvent);
    ~CookieRequest();
    CookieRequest(const CookieRequest&) = delete;
    CookieRequest& operator=(const CookieRequest&) = delete;

    void Add(const CefCookie& cookie);
    // The first call counts: succeeded says whether the engine ran the request.
    void Finish(bool succeeded);
    // True when the request finished and succeeded within the time.
    bool Wait(DWORD timeoutMs);
    std::vector<CefCookie> Cookies();

private:
    std::mutex m_lock;
    std::vector<CefCookie> m_cookies;
    bool m_finished = false;
    bool m_succeeded = false;
    HANDLE m_done;
    HANDLE m_callerEvent = nullptr;
};
