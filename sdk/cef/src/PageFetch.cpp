#include "curl/curl.h"
#include "PageFetch.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include "Text.h"
#include "WebFetch.h"
#include "cef_client.h"

namespace {

// Fetches run one at a time on TID_IO: the one under way, for shutdown to cancel.
std::mutex g_fetchLock;
bool g_fetchingStopped = false;
FetchCancel g_transferUnderWay;

// False, with nothing started, once shutdown has begun or when the fetch was cancelled while it
// waited in the queue: started, it would look its host up first.
bool BeginTransfer(const FetchCancel& cancel)
{
    std::lock_guard<std::mutex> guard(g_fetchLock);
    if (g_fetchingStopped || (cancel && *cancel))
        return false;
    g_transferUnderWay = cancel;
    return true;
}

void EndTransfer()
{
    std::lock_guard<std::mutex> guard(g_fetchLock);
    g_transferUnderWay = nullptr;
}

int ErrorCodeOf(CURLcode code)
{
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK: return ERR_ABORTED;
    case CURLE_COULDNT_RESOLVE_HOST: return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERR_CONNECTION_REFUSED;
    case CURLE_OPERATION_TIMEDOUT: return ERR_TIMED_OUT;
    case CURLE_URL_MALFORMAT: return ERR_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERR_UNKNOWN_URL_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION: return ERR_CERT_AUTHORITY_INVALID;
    default: return ERR_FAILED;
    }
}

PageDocument FailedDocument(int errorCode, const std::wstring& errorText)
{
    PageDocument document;
    document.errorCode = errorCode;
    document.errorText = errorText;
    return document;
}

// TLS verified like the product's own transfers; the request carries the manager's cookies and
// what the answers set comes back to it.
PageDocument FetchOverNetwork(const std::string& url, CefRefPtr<CookieManagerImpl> cookies, const FetchCancel& cancel)
{
    if (!BeginTransfer(cancel))
        return FailedDocument(ERR_ABORTED, L"net::ERR_ABORTED");
    WebFetchOptions options;
    options.caBundle = InstalledCaBundle();
    options.cancel = cancel.get();
    options.useCookies = cookies != nullptr;
    if (cookies)
        options.cookies = cookies->TransferLines();
    WebPage page = FetchWebPage(url, options);
    EndTransfer();
    if (cookies)
        cookies->StoreTransferChanges(page.cookiesBefore, page.cookies);
    if (page.transferResult != CURLE_OK)
        return FailedDocument(ErrorCodeOf(static_cast<CURLcode>(page.transferResult)), Utf8ToUtf16(page.errorText));
    PageDocument document;
    document.httpStatus = page.httpStatus;
    document.body = std::move(page.body);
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

FetchCancel NewFetchCancel()
{
    return std::make_shared<std::atomic<bool>>(false);
}

void CancelFetches(const FetchCancel& cancel)
{
    if (cancel)
        *cancel = true;
}

void InitializeFetching()
{
    InitializeWebFetch();
    std::lock_guard<std::mutex> guard(g_fetchLock);
    g_fetchingStopped = false;
}

void StopFetching()
{
    std::lock_guard<std::mutex> guard(g_fetchLock);
    g_fetchingStopped = true;
    CancelFetches(g_transferUnderWay);
}

PageDocument FetchDocument(const std::wstring& url, CefRefPtr<CookieManagerImpl> cookies, const FetchCancel& cancel)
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
        return FetchOverNetwork(address, cookies, cancel);
    return FailedDocument(ERR_UNKNOWN_URL_SCHEME, L"net::ERR_UNKNOWN_URL_SCHEME");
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
