#include "curl/curl.h"
#include "WebFetch.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Larger documents end the transfer with an error; no page this code fetches comes near it.
const size_t kMaxBodyBytes = 8 * 1024 * 1024;

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<std::string*>(target);
    if (body->size() + size * count > kMaxBodyBytes) {
        return 0;
    }
    body->append(data, size * count);
    return size * count;
}

int CancelWhenAsked(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return cancel && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

std::vector<std::string> CookieLines(CURL* curl)
{
    std::vector<std::string> lines;
    struct curl_slist* list = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK) {
        return lines;
    }
    for (struct curl_slist* item = list; item; item = item->next) {
        lines.push_back(item->data);
    }
    curl_slist_free_all(list);
    return lines;
}

}  // namespace

void InitializeWebFetch()
{
    static bool initialized = false;
    if (!initialized) {
        curl_global_init(CURL_GLOBAL_ALL);
    }
    initialized = true;
}

WebPage FetchWebPage(const std::string& url, const WebFetchOptions& options)
{
    WebPage page;
    CURL* curl = curl_easy_init();
    if (!curl) {
        page.transferResult = CURLE_FAILED_INIT;
        page.errorText = curl_easy_strerror(CURLE_FAILED_INIT);
        return page;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.caBundle.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, (long)CURLSSLOPT_NATIVE_CA);
    } else {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caBundle.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A transfer that ends (cancelled, timed out) leaves a name lookup under way to end on its own
    // thread instead of waiting for the system resolver to give up.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page.body);
    if (options.cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CancelWhenAsked);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
    }
    if (options.useCookies) {
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
        for (const std::string& line : options.cookies) {
            curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.c_str());
        }
        page.cookiesBefore = CookieLines(curl);
    }
    CURLcode result = curl_easy_perform(curl);
    page.transferResult = result;
    if (options.useCookies) {
        page.cookies = CookieLines(curl);
    }
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        page.httpStatus = static_cast<int>(status);
        const char* arrived = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &arrived);
        page.finalUrl = arrived ? arrived : url;
    } else {
        page.errorText = curl_easy_strerror(result);
        page.body.clear();
    }
    curl_easy_cleanup(curl);
    return page;
}

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)tolower(c); });
    return text;
}

std::string DecodeHtmlEntities(const std::string& text)
{
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string out = text;
    for (const auto& entity : entities) {
        for (size_t at = out.find(entity.first); at != std::string::npos; at = out.find(entity.first, at + 1))
            out.replace(at, strlen(entity.first), entity.second);
    }
    return out;
}

std::string HtmlTitle(const std::string& body)
{
    std::string lower = LowerAscii(body);
    size_t open = lower.find("<title");
    if (open == std::string::npos)
        return std::string();
    size_t start = lower.find('>', open);
    size_t end = lower.find("</title", start);
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    return DecodeHtmlEntities(body.substr(start + 1, end - start - 1));
}

std::string InstalledCaBundle()
{
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir = exe;
    dir = dir.substr(0, dir.find_last_of('\\'));
    char bundle[MAX_PATH] = {};
    GetPrivateProfileStringA("Tarvo", "CaBundle", "", bundle, MAX_PATH, (dir + "\\settings.ini").c_str());
    return bundle[0] ? dir + "\\" + bundle : std::string();
}

std::string ResolveAddress(const std::string& base, const std::string& reference)
{
    if (reference.empty()) {
        return base;
    }
    size_t colon = reference.find(':');
    if (colon != std::string::npos && reference.find_first_of("/?#") > colon) {
        return reference;  // it has a scheme of its own
    }
    size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) {
        return reference;
    }
    if (reference.compare(0, 2, "//") == 0) {
        return base.substr(0, schemeEnd + 1) + reference;
    }
    size_t pathStart = base.find_first_of("/?#", schemeEnd + 3);
    std::string origin = base.substr(0, pathStart);
    if (reference[0] == '/') {
        return origin + reference;
    }
    size_t queryStart = base.find_first_of("?#", schemeEnd + 3);
    std::string path = base.substr(0, queryStart);
    if (reference[0] == '?') {
        return path + reference;
    }
    if (reference[0] == '#') {
        return base.substr(0, base.find('#')) + reference;
    }
    size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos || lastSlash < schemeEnd + 3) {
        return origin + "/" + reference;
    }
    return path.substr(0, lastSlash + 1) + reference;
}
