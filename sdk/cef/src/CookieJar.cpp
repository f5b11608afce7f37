/*
 * Decides which cookies an address may set and receive, and keeps cookies in a tab-separated text
 * file. An address is first parsed into host, path and a secure flag; a new cookie is then fitted
 * to it, and stored cookies are matched against it. Matching relies on the domain form that
 * fitting produces: a leading dot covers subdomains, no dot means that host alone. Reading and
 * writing the store go through one line format, and nothing is remembered between calls.
 */
#include "CookieJar.h"
#include <windows.h>
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include "Text.h"

namespace {
// Begins with '#' like a comment line, so the parser must test for this prefix before it skips
// comments.
const char kHttpOnlyPrefix[] = "#HttpOnly_";
const size_t kMaxStoreBytes = 4 * 1024 * 1024;

std::string Lower(std::string text)
{
    // Taken as unsigned char because tolower is undefined for negative values, which UTF-8 bytes
    // can be in a plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)tolower(c); });
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Tabs, line ends and ';' would break a cookie line or a Cookie header.
bool FitsALine(const std::string& text, bool allowEquals)
{
    // Tabs and line ends fall under the control characters below 0x20. Bytes above 0x7f pass, so
    // UTF-8 text is accepted. An equals sign is refused where it would blur the border between
    // name and value.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == ';' || (!allowEquals && c == '='))
            return false;
    }
    return true;
}

// A colon marks IPv6; otherwise only digits and dots may occur. An empty string would also pass,
// so callers give a non-empty host.
bool IsIpAddress(const std::string& host)
{
    return host.find(':') != std::string::npos ||
           std::all_of(host.begin(), host.end(), [](char c) { return isdigit((unsigned char)c) || c == '.'; });
}

// ".example.com" matches "example.com" and "a.example.com" but not "badexample.com", because the
// suffix compared includes the dot.
bool DomainMatches(const std::string& host, const std::string& domain)
{
    if (domain.empty() || domain[0] != '.')
        return host == domain;
    return host == domain.substr(1) || EndsWith(host, domain);
}

// "/docs" covers "/docs" and "/docs/a" but not "/docsearch". The last test may index the request
// path because it is known to be longer by then.
bool PathMatches(const std::string& requestPath, const std::string& cookiePath)
{
    if (!StartsWith(requestPath, cookiePath))
        return false;
    return requestPath.size() == cookiePath.size() || EndsWith(cookiePath, "/") ||
           requestPath[cookiePath.size()] == '/';
}

std::wstring StorePath(const std::wstring& folder)
{
    return folder + L"\\Cookies";
}
}

bool ParseCookieAddress(const std::wstring& url, CookieAddress& address)
{
    std::string text = Utf16ToUtf8(url);
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    std::string scheme = Lower(text.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https")
        return false;
    size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = text.find_first_of("/?#", authorityStart);
    std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    // Cuts user information up to the last '@', so that the colon searched for next is the one
    // before the port.
    authority = authority.substr(authority.find('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
    if (authority.empty())
        return false;
    // A bracketed IPv6 host keeps its brackets, as its own colons are not port separators. Without
    // the closing bracket the length wraps to 0, and the empty host is refused below.
    std::string host = authority[0] == '[' ? authority.substr(0, authority.find(']') + 1)
                                           : authority.substr(0, authority.find(':'));
    if (host.empty())
        return false;
    std::string path = authorityEnd == std::string::npos || text[authorityEnd] != '/'
                           ? "/"
                           : text.substr(authorityEnd, text.find_first_of("?#", authorityEnd) - authorityEnd);
    address.secure = scheme == "https";
    address.host = Lower(host);
    address.path = path;
    return true;
}

// Checks and normalizes a cookie that the address wants to set. A refused cookie is left
// unchanged, since the fields are written back only at the end.
bool FitCookieToAddress(const CookieAddress& address, CefCookie& cookie)
{
    std::string name = cookie.name.ToString(), value = cookie.value.ToString();
    std::string domain = Lower(cookie.domain.ToString()), path = cookie.path.ToString();
    if ((name.empty() && value.empty()) || !FitsALine(name, false) || !FitsALine(value, true) ||
        !FitsALine(domain, false) || !FitsALine(path, true))
        return false;
    if (domain.empty()) {
        domain = address.host;
    } else {
        std::string bare = domain[0] == '.' ? domain.substr(1) : domain;
        // An IP address has no subdomains: a given domain must equal it and is kept without a dot.
        if (IsIpAddress(address.host)) {
            if (bare != address.host)
                return false;
            domain = bare;
        } else {
            // For the host "a.example.com", the domain "example.com" is accepted and stored as
            // ".example.com"; "b.example.com" is refused, since the host does not lie under it.
            if (bare.empty() || !DomainMatches(address.host, "." + bare))
                return false;
            domain = "." + bare;
        }
    }
    cookie.domain = domain;
    cookie.path = path.empty() || path[0] != '/' ? "/" : path;
    return true;
}

// A cookie without an expiry time never expires here; one that expires exactly now already counts
// as expired.
bool CookieExpired(const CefCookie& cookie, time_t now)
{
    return cookie.has_expires && cookie.expires.GetTimeT() <= now;
}

bool CookieMatches(const CefCookie& cookie, const CookieAddress& address, bool includeHttpOnly, time_t now)
{
    return (includeHttpOnly || !cookie.httponly) && (address.secure || !cookie.secure) && !CookieExpired(cookie, now) &&
           DomainMatches(address.host, cookie.domain.ToString()) && PathMatches(address.path, cookie.path.ToString());
}

// Domains are compared as stored, so "example.com" and ".example.com" are different cookies.
bool SameCookieKey(const CefCookie& a, const CefCookie& b)
{
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

bool SameCookie(const CefCookie& a, const CefCookie& b)
{
    // Expiry times count only when both cookies have one; otherwise the field carries no meaning.
    return SameCookieKey(a, b) && a.value == b.value && a.secure == b.secure && a.httponly == b.httponly &&
           a.has_expires == b.has_expires && (!a.has_expires || a.expires.GetTimeT() == b.expires.GetTimeT());
}

// Writes domain, subdomain flag, path, secure flag, expiry, name and value, with 0 as the expiry
// of a session cookie. Nothing is escaped, so the fields must hold no tabs or line ends, as
// FitCookieToAddress ensures.
std::string CookieLine(const CefCookie& cookie)
{
    std::string domain = cookie.domain.ToString();
    std::ostringstream line;
    line << (cookie.httponly ? kHttpOnlyPrefix : "") << domain << '\t'
         << (!domain.empty() && domain[0] == '.' ? "TRUE" : "FALSE") << '\t' << cookie.path.ToString() << '\t'
         << (cookie.secure ? "TRUE" : "FALSE") << '\t'
         << (cookie.has_expires ? (long long)cookie.expires.GetTimeT() : 0LL) << '\t' << cookie.name.ToString()
         << '\t' << cookie.value.ToString();
    return line.str();
}

bool ParseCookieLine(const std::string& line, CefCookie& cookie)
{
    std::string text = line;
    bool httponly = StartsWith(text, kHttpOnlyPrefix);
    if (httponly)
        text = text.substr(sizeof(kHttpOnlyPrefix) - 1);
    else if (text.empty() || text[0] == '#')
        return false;
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    // std::getline gives no field after a final tab, so a line that ends right after the name's
    // tab splits into six.
    if (fields.size() == 6)
        fields.push_back("");  // an empty value
    if (fields.size() != 7 || fields[0].empty() || fields[2].empty() || fields[2][0] != '/')
        return false;
    std::string domain = Lower(fields[0]);
    // Restores the leading dot that DomainMatches needs to let subdomains in.
    if (fields[1] == "TRUE" && domain[0] != '.')
        domain = "." + domain;
    // Text that is not a number gives 0, which makes a session cookie.
    long long expires = atoll(fields[4].c_str());
    cookie = CefCookie();
    cookie.domain = domain;
    cookie.path = fields[2];
    cookie.secure = fields[3] == "TRUE";
    cookie.has_expires = expires > 0;
    if (cookie.has_expires)
        cookie.expires.SetTimeT((time_t)expires);
    cookie.name = fields[5];
    cookie.value = fields[6];
    cookie.httponly = httponly;
    return true;
}

// A missing store gives an empty list. Comments, malformed lines and expired cookies are skipped
// without ending the read.
std::vector<CefCookie> ReadCookieStore(const std::wstring& folder)
{
    std::vector<CefCookie> cookies;
    FILE* file = _wfopen(StorePath(folder).c_str(), L"rb");
    if (!file)
        return cookies;
    std::string text(kMaxStoreBytes, '\0');
    // Shrinks the buffer to the bytes actually read, so no padding zeros reach the parser.
    text.resize(fread(&text[0], 1, text.size(), file));
    fclose(file);
    std::istringstream in(text);
    time_t now = time(nullptr);
    for (std::string line; std::getline(in, line) && cookies.size() < kMaxCookies;) {
        // The file is opened in binary mode, so a carriage return would otherwise end up in the
        // cookie's value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        CefCookie cookie;
        if (ParseCookieLine(line, cookie) && !CookieExpired(cookie, now))
            cookies.push_back(cookie);
    }
    return cookies;
}

// Written beside the store and then moved over it, so a reader never sees half a file.
bool WriteCookieStore(const std::wstring& folder, const std::vector<CefCookie>& cookies)
{
    // Creates missing parent folders too; a folder that already exists is no failure.
    int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS)
        return false;
    std::wstring temporary = StorePath(folder) + L".new";
    FILE* file = _wfopen(temporary.c_str(), L"wb");
    if (!file)
        return false;
    std::string text = "# Cookies\n";
    for (const CefCookie& cookie : cookies)
        text += CookieLine(cookie) + "\n";
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes buffered data and can fail itself. It stands first in the condition so that
    // the file is closed even after a failed write.
    written = fclose(file) == 0 && written;
    if (written && MoveFileExW(temporary.c_str(), StorePath(folder).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    // On failure only the temporary file is removed; the previous store stays in place.
    DeleteFileW(temporary.c_str());
    return false;
}
