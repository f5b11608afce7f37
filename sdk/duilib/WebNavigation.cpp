#include "WebNavigation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace DuiLib {
namespace {

const int kMaxRefreshSeconds = 24 * 60 * 60;

std::string AttributeValue(const std::string& tag, const std::string& lowerTag, const char* name)
{
    std::string key = std::string(name) + "=";
    for (size_t at = lowerTag.find(key); at != std::string::npos; at = lowerTag.find(key, at + 1)) {
        if (at > 0 && !isspace(static_cast<unsigned char>(lowerTag[at - 1]))) {
            continue;  // "content=" inside "http-content=" and the like
        }
        size_t start = at + key.size();
        if (start < tag.size() && (tag[start] == '"' || tag[start] == '\'')) {
            size_t end = tag.find(tag[start], start + 1);
            return tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        }
        size_t end = tag.find_first_of(" \t\r\n>", start);
        return tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return std::string();
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool HasWebScheme(const std::string& address)
{
    std::string lower = LowerAscii(address.substr(0, 8));
    return lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
}

}  // namespace

CWebNavigation::CWebNavigation(const std::string& url, HWND notify, UINT message, unsigned serial) : m_url(url)
{
    if (LowerAscii(url) == "about:blank") {
        m_page.httpStatus = 200;
        m_page.finalUrl = url;
        PostMessageW(notify, message, serial, 0);
        return;
    }
    m_options.caBundle = InstalledCaBundle();
    m_options.cancel = &m_cancel;
    InitializeWebFetch();
    m_thread = std::thread(&CWebNavigation::Run, this, notify, message, serial);
}

CWebNavigation::~CWebNavigation()
{
    m_cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CWebNavigation::Run(HWND notify, UINT message, unsigned serial)
{
    if (HasWebScheme(m_url)) {
        m_page = FetchWebPage(m_url, m_options);
    } else {
        m_page.transferResult = 1;  // libcurl's "unsupported protocol"
        m_page.errorText = "Unsupported protocol";
    }
    PostMessageW(notify, message, serial, 0);
}

const WebPage& CWebNavigation::Result()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_page;
}

bool FindMetaRefresh(const std::string& body, int& seconds, std::string& target)
{
    std::string lower = LowerAscii(body);
    for (size_t open = lower.find("<meta"); open != std::string::npos; open = lower.find("<meta", open + 1)) {
        size_t close = lower.find('>', open);
        if (close == std::string::npos) {
            return false;
        }
        std::string tag = body.substr(open, close - open);
        std::string lowerTag = lower.substr(open, close - open);
        if (LowerAscii(AttributeValue(tag, lowerTag, "http-equiv")) != "refresh") {
            continue;
        }
        std::string content = AttributeValue(tag, lowerTag, "content");
        size_t separator = content.find_first_of(";,");
        std::string delay = Trim(content.substr(0, separator));
        if (delay.empty() || !isdigit(static_cast<unsigned char>(delay[0]))) {
            return false;
        }
        seconds = static_cast<int>(std::min<long>(strtol(delay.c_str(), nullptr, 10), kMaxRefreshSeconds));
        target.clear();
        if (separator != std::string::npos) {
            std::string rest = Trim(content.substr(separator + 1));
            if (LowerAscii(rest.substr(0, 4)) == "url=") {
                rest = Trim(rest.substr(4));
                if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"') && rest.back() == rest[0] && rest.size() > 1) {
                    rest = rest.substr(1, rest.size() - 2);
                }
                target = DecodeHtmlEntities(rest);
            }
        }
        return true;
    }
    return false;
}

}  // namespace DuiLib
