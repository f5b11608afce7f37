#pragma once
// Cookies as the layer keeps them: which ones a request carries, what a manager may set, and the
// one-line form ("Netscape" lines, as libcurl reads and writes them) used both for transfers and
// for the store on disk.
#include <ctime>
#include <string>
#include <vector>
#include "cef_cookie.h"

// The parts of an http or https address that cookies depend on.
struct CookieAddress {
    bool secure = false;
    std::string host;  // lower case, without port
    std::string path;  // from "/", without query or fragment
};
bool ParseCookieAddress(const std::wstring& url, CookieAddress& address);

// Makes a cookie given for the address fit it (host or ".domain", "/" path); false when it cannot
// belong to the address or carries text a cookie line cannot hold.
bool FitCookieToAddress(const CookieAddress& address, CefCookie& cookie);
bool CookieMatches(const CefCookie& cookie, const CookieAddress& address, bool includeHttpOnly, time_t now);
bool CookieExpired(const CefCookie& cookie, time_t now);
// Same name, domain and path: one replaces the other.
bool SameCookieKey(const CefCookie& a, const CefCookie& b);
bool SameCookie(const CefCookie& a, const CefCookie& b);

std::string CookieLine(const CefCookie& cookie);
bool ParseCookieLine(const std::string& line, CefCookie& cookie);

// The store of a folder ("Cookies" inside it): every cookie line of the file, at most kMaxCookies.
const size_t kMaxCookies = 3000;
std::vector<CefCookie> ReadCookieStore(const std::wstring& folder);
bool WriteCookieStore(const std::wstring& folder, const std::vector<CefCookie>& cookies);
