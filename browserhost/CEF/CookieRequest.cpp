#include "CookieRequest.h"

CookieRequest::CookieRequest(HANDLE callerEvent) : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (callerEvent)
        DuplicateHandle(GetCurrentProcess(), callerEvent, GetCurrentProcess(), &m_callerEvent, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
}

CookieRequest::~CookieRequest()
{
    if (m_callerEvent)
        CloseHandle(m_callerEvent);
    if (m_done)
        CloseHandle(m_done);
}

void CookieRequest::Add(const CefCookie& cookie)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_cookies.push_back(cookie);
}

void CookieRequest::Finish(bool succeeded)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_finished)
            return;
        m_finished = true;
        m_succeeded = succeeded;
    }
    if (m_callerEvent)
        SetEvent(m_callerEvent);
    SetEvent(m_done);
}

bool CookieRequest::Wait(DWORD timeoutMs)
{
    if (!m_done || WaitForSingleObject(m_done, timeoutMs) != WAIT_OBJECT_0)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_succeeded;
}

std::vector<CefCookie> CookieRequest::Cookies()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cookies;
}
