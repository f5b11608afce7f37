#pragma once
// Cookies and their managers. A manager over a folder reads the folder's store at its first request
// and writes its changes back when flushed, when it goes and (the global one) at CefShutdown. Every
// callback, and every visit, runs on TID_IO, later than the call that asked for it.
#include <windows.h>
#include <ctime>
#include "cef_base.h"

// A point in time in UTC.
struct CefTime {
    int year = 0;
    int month = 0;         // 1 to 12
    int day_of_week = 0;   // 0 (Sunday) to 6
    int day_of_month = 0;  // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    void SetTimeT(time_t seconds)
    {
        ULARGE_INTEGER ticks;
        ticks.QuadPart = (ULONGLONG)(seconds + kUnixEpochSeconds) * 10000000ULL;
        FILETIME file = {ticks.LowPart, ticks.HighPart};
        SYSTEMTIME system = {};
        FileTimeToSystemTime(&file, &system);
        year = system.wYear;
        month = system.wMonth;
        day_of_week = system.wDayOfWeek;
        day_of_month = system.wDay;
        hour = system.wHour;
        minute = system.wMinute;
        second = system.wSecond;
        millisecond = system.wMilliseconds;
    }
    // 0 for a time that is not set or not valid.
    time_t GetTimeT() const
    {
        SYSTEMTIME system = {(WORD)year, (WORD)month, (WORD)day_of_week, (WORD)day_of_month,
                             (WORD)hour, (WORD)minute, (WORD)second, (WORD)millisecond};
        FILETIME file;
        if (year == 0 || !SystemTimeToFileTime(&system, &file))
            return 0;
        ULARGE_INTEGER ticks = {{file.dwLowDateTime, file.dwHighDateTime}};
        return (time_t)(ticks.QuadPart / 10000000ULL) - kUnixEpochSeconds;
    }

private:
    static const long long kUnixEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
};

struct CefCookie {
    CefString name;
    CefString value;
    // A host ("a.test": that host only) or a domain (".a.test": it and its sub-domains); empty when
    // set through a manager: the address's host.
    CefString domain;
    CefString path;  // empty when set through a manager: "/"
    bool secure = false;
    bool httponly = false;
    bool has_expires = false;  // false: a session cookie
    CefTime expires;
};

class CefCookieVisitor : public CefBase {
public:
    // count is 0-based; set deleteCookie to delete the cookie; return false to stop the visit. The
    // manager lets go of the visitor on TID_IO when the visit ends, also when nothing was visited.
    virtual bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) = 0;
};

class CefCompletionCallback : public CefBase {
public:
    virtual void OnComplete() = 0;
};

class CefSetCookieCallback : public CefBase {
public:
    virtual void OnComplete(bool success) = 0;
};

class CefDeleteCookiesCallback : public CefBase {
public:
    virtual void OnComplete(int numDeleted) = 0;
};

class CefCookieManager : public CefBase {
public:
    // The manager over CefSettings::cache_path (in memory when it is empty); null outside
    // CefInitialize..CefShutdown.
    CEF_EXPORT static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);
    // A new manager over the folder's store (in memory when path is empty). Session cookies are
    // written to the store only when persistSessionCookies is set. Null when the folder cannot hold
    // a store.
    CEF_EXPORT static CefRefPtr<CefCookieManager> CreateManager(const CefString& path, bool persistSessionCookies,
                                                                CefRefPtr<CefCompletionCallback> callback);

    // Each returns false when the request could not be made (not an http(s) address, a cookie that
    // does not belong to the address, the layer not running); the callback then never runs.
    virtual bool VisitAllCookies(CefRefPtr<CefCookieVisitor> visitor) = 0;
    // The cookies a request to url would carry (HttpOnly ones only when asked for).
    virtual bool VisitUrlCookies(const CefString& url, bool includeHttpOnly, CefRefPtr<CefCookieVisitor> visitor) = 0;
    virtual bool SetCookie(const CefString& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback> callback) = 0;
    // Empty url: every cookie. Otherwise the cookies a request to url would carry, and of those only
    // the ones named cookieName when it is not empty.
    virtual bool DeleteCookies(const CefString& url, const CefString& cookieName,
                               CefRefPtr<CefDeleteCookiesCallback> callback) = 0;
    // Writes the changes to the store.
    virtual bool FlushStore(CefRefPtr<CefCompletionCallback> callback) = 0;
};
