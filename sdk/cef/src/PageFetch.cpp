#include "curl/curl.h"
#include "PageFetch.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "Text.h"
#include "cef_client.h"

namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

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

PageDocument FetchOverNetwork(const std::string& url)
{
    PageDocument document;
    CURL* curl = curl_easy_init();
    if (!curl) {
        document.errorCode = ERR_FAILED;
        document.errorText = L"net::ERR_FAILED";
        return document;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, (long)CURLSSLOPT_NATIVE_CA);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &document.body);
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        document.httpStatus = (int)status;
    } else {
        document.errorCode = ErrorCodeOf(result);
        document.errorText = Utf8ToUtf16(curl_easy_strerror(result));
        document.body.clear();
    }
    curl_easy_cleanup(curl);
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

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)tolower(c); });
    return text;
}

std::string DecodeEntities(const std::string& text)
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
}

void InitializeFetching()
{
    static bool initialized = false;
    if (!initialized)
        curl_global_init(CURL_GLOBAL_ALL);
    initialized = true;
}

PageDocument FetchDocument(const std::wstring& url)
{
    std::string address = Utf16ToUtf8(url);
    std::string lower = Lower(address);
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
        return FetchOverNetwork(address);
    document.errorCode = ERR_UNKNOWN_URL_SCHEME;
    document.errorText = L"net::ERR_UNKNOWN_URL_SCHEME";
    return document;
}

std::wstring DocumentTitle(const std::string& body)
{
    std::string lower = Lower(body);
    size_t open = lower.find("<title");
    if (open == std::string::npos)
        return std::wstring();
    size_t start = lower.find('>', open);
    size_t end = lower.find("</title", start);
    if (start == std::string::npos || end == std::string::npos)
        return std::wstring();
    return Utf8ToUtf16(DecodeEntities(body.substr(start + 1, end - start - 1)));
}

std::vector<std::wstring> InlineScripts(const std::string& body)
{
    std::vector<std::wstring> scripts;
    std::string lower = Lower(body);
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
