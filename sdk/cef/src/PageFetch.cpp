#include "curl/curl.h"
#include "PageFetch.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "Text.h"
#include "WebFetch.h"
#include "cef_client.h"

namespace {

int ErrorCodeOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERR_CONNECTION_REFUSED;
    case CURLE_OPERATION_TIMEDOUT: return ERR_TIMED_OUT;
    case CURLE_URL_MALFORMAT: return ERR_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERR_UNKNOWN_URL_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION: return ERR_CERT_AUTHORITY_INVALID;
    default: return ERR_FAILED;
    }
}

// TLS verified like the product's own transfers; the request carries the manager's cookies and
// what the answers set comes back to it.
PageDocument FetchOverNetwork(const std::string& url, CefRefPtr<CookieManagerImpl> cookies)
{
    WebFetchOptions options;
    options.caBundle = InstalledCaBundle();
    options.useCookies = cookies != nullptr;
    if (cookies)
        options.cookies = cookies->TransferLines();
    WebPage page = FetchWebPage(url, options);
    if (cookies)
        cookies->StoreTransferChanges(page.cookiesBefore, page.cookies);
    PageDocument document;
    if (page.transferResult == CURLE_OK) {
        document.httpStatus = page.httpStatus;
        document.body = std::move(page.body);
    } else {
        document.errorCode = ErrorCodeOf(static_cast<CURLcode>(page.transferResult));
        document.errorText = Utf8ToUtf16(page.errorText);
    }
    return document;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (char)tolower((unsigned char)c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += (char)(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
}

void InitializeFetching()
{
    InitializeWebFetch();
}

PageDocument FetchDocument(const std::wstring& url, CefRefPtr<CookieManagerImpl> cookies)
{
    std::string address = Utf16ToUtf8(url);
    std::string lower = LowerAscii(address);
    PageDocument document;
    if (lower == "about:blank")
        return document;
    const std::string dataPrefix = "data:text/html,";
    if (lower.compare(0, dataPrefix.size(), dataPrefix) == 0) {
        document.httpStatus = 200;
        document.body = PercentDecode(address.substr(dataPrefix.size()));
        return document;
    }
    if (lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0)
        return FetchOverNetwork(address, cookies);
    document.errorCode = ERR_UNKNOWN_URL_SCHEME;
    document.errorText = L"net::ERR_UNKNOWN_URL_SCHEME";
    return document;
}

std::wstring DocumentTitle(const std::string& body)
{
    return Utf8ToUtf16(HtmlTitle(body));
}

std::vector<std::wstring> InlineScripts(const std::string& body)
{
    std::vector<std::wstring> scripts;
    std::string lower = LowerAscii(body);
    for (size_t open = lower.find("<script"); open != std::string::npos; open = lower.find("<script", open + 1)) {
        size_t tagEnd = lower.find('>', open);
        if (tagEnd == std::string::npos)
            break;
        size_t close = lower.find("</script", tagEnd);
        if (close == std::string::npos)
            break;
        std::string tag = lower.substr(open, tagEnd - open);
        if (tag.find(" src") == std::string::npos)
            scripts.push_back(Utf8ToUtf16(body.substr(tagEnd + 1, close - tagEnd - 1)));
        open = close;
    }
    return scripts;
}
