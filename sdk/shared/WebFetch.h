#pragma once
// A document fetched over HTTP(S) with libcurl the way a browser fetches a page: redirects are
// followed, TLS is verified, the body is bounded, and a transfer can be cancelled from another
// thread. Also the title of an HTML document.
#include <atomic>
#include <string>
#include <vector>

struct WebFetchOptions {
    std::string caBundle;                    // PEM file; empty: the system's certificate store
    // Set: the transfer ends soon with an error, also during its name lookup, which then ends on
    // a thread of its own (in this module's code: a module freed meanwhile must stay mapped).
    const std::atomic<bool>* cancel = nullptr;
    // libcurl's cookie engine: the cookies the transfer may send, one "Netscape" line each
    // (libcurl picks the ones each request of the redirect chain carries).
    bool useCookies = false;
    std::vector<std::string> cookies;
};

struct WebPage {
    int transferResult = 0;  // libcurl's result (0: the document arrived, whatever its status)
    std::string errorText;   // libcurl's description when the transfer failed
    int httpStatus = 0;
    std::string finalUrl;    // the address arrived at after redirects
    std::string body;        // empty when the transfer failed
    // With useCookies: the engine's cookies before the transfer (the given ones it took) and after
    // it, with what the answers set, changed or expired (also when it failed part way).
    std::vector<std::string> cookiesBefore;
    std::vector<std::string> cookies;
};

// libcurl's global state, once, on the thread that starts the first transfer.
void InitializeWebFetch();
// http and https addresses only, for the document and for every redirect.
WebPage FetchWebPage(const std::string& url, const WebFetchOptions& options);

// The certificate file pages are verified against: the installation's "CaBundle" setting
// (settings.ini beside the executable, section [Tarvo]) as a full path, or empty for the system's
// store.
std::string InstalledCaBundle();

// A link of the page at base made absolute ("//host/x", "/x", "?q", "x" and absolute addresses).
std::string ResolveAddress(const std::string& base, const std::string& reference);

// The text of the document's <title>, entities decoded, as it stands (UTF-8 for UTF-8 pages).
std::string HtmlTitle(const std::string& body);
std::string LowerAscii(std::string text);
// &lt; &gt; &quot; &#39; &amp;
std::string DecodeHtmlEntities(const std::string& text);
