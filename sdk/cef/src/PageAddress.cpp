#include "PageAddress.h"
#include <vector>
#include "Text.h"

namespace {

const std::wstring::size_type npos = std::wstring::npos;

bool IsSchemeChar(wchar_t c, bool first)
{
    bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    return letter || (!first && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'));
}

// The length of the address's scheme (before its ':'), 0 when it has none.
size_t SchemeLength(const std::wstring& address)
{
    size_t i = 0;
    while (i < address.size() && IsSchemeChar(address[i], i == 0))
        ++i;
    return i > 0 && i < address.size() && address[i] == L':' ? i : 0;
}

std::wstring Trimmed(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L" \t\r\n\f");
    if (first == npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t\r\n\f") - first + 1);
}

// The path with its "." and ".." segments resolved.
std::wstring WithoutDotSegments(const std::wstring& path)
{
    std::vector<std::wstring> segments;
    size_t start = 1;  // the path starts with '/'
    while (true) {
        size_t end = path.find(L'/', start);
        std::wstring segment = path.substr(start, end == npos ? npos : end - start);
        bool last = end == npos;
        if (segment == L"..") {
            if (!segments.empty())
                segments.pop_back();
            if (last)
                segments.push_back(std::wstring());
        } else if (segment == L".") {
            if (last)
                segments.push_back(std::wstring());
        } else {
            segments.push_back(segment);
        }
        if (last)
            break;
        start = end + 1;
    }
    std::wstring out;
    for (const std::wstring& segment : segments)
        out += L"/" + segment;
    return out.empty() ? L"/" : out;
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
}

// Runs of %XX sequences are UTF-8 bytes.
std::wstring PercentDecoded(const std::wstring& text)
{
    std::wstring out;
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes += (char)(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
            continue;
        }
        out += Utf8ToUtf16(bytes);
        bytes.clear();
        out += text[i];
    }
    return out + Utf8ToUtf16(bytes);
}
}

std::wstring ResolveAddress(const std::wstring& base, const std::wstring& href)
{
    std::wstring target = Trimmed(href);
    if (SchemeLength(target))
        return target;
    size_t scheme = SchemeLength(base);
    if (!scheme || base.compare(scheme, 3, L"://") != 0)
        return std::wstring();
    size_t pathStart = base.find_first_of(L"/?#", scheme + 3);
    if (pathStart == npos)
        pathStart = base.size();
    std::wstring origin = base.substr(0, pathStart);
    size_t queryStart = base.find_first_of(L"?#", pathStart);
    std::wstring path = base.substr(pathStart, queryStart == npos ? npos : queryStart - pathStart);
    if (path.empty())
        path = L"/";
    size_t fragmentStart = base.find(L'#', pathStart);
    std::wstring withoutFragment = base.substr(0, fragmentStart);

    if (target.empty())
        return withoutFragment;
    if (target.compare(0, 2, L"//") == 0)
        return base.substr(0, scheme + 1) + target;
    if (target[0] == L'#')
        return withoutFragment + target;
    if (target[0] == L'?')
        return origin + path + target;
    size_t suffix = target.find_first_of(L"?#");
    std::wstring targetPath = target.substr(0, suffix);
    std::wstring rest = suffix == npos ? std::wstring() : target.substr(suffix);
    if (targetPath[0] != L'/')
        targetPath = path.substr(0, path.rfind(L'/') + 1) + targetPath;
    return origin + WithoutDotSegments(targetPath) + rest;
}

bool JavascriptCode(const std::wstring& address, std::wstring& code)
{
    std::wstring target = Trimmed(address);
    size_t scheme = SchemeLength(target);
    std::wstring name = target.substr(0, scheme);
    for (wchar_t& c : name)
        c = (c >= L'A' && c <= L'Z') ? (wchar_t)(c - L'A' + L'a') : c;
    if (name != L"javascript")
        return false;
    code = PercentDecoded(target.substr(scheme + 1));
    return true;
}
