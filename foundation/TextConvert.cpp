#include "TextConvert.h"

#include <windows.h>

#include <vector>

namespace {

bool NarrowFromWide(UINT codePage, const std::wstring& in, std::string& out)
{
    int size = WideCharToMultiByte(codePage, 0, in.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::vector<char> buffer(size);
    if (WideCharToMultiByte(codePage, 0, in.c_str(), -1, buffer.data(), size, nullptr, nullptr) != size)
        return false;
    out.assign(buffer.data());
    return true;
}

bool WideFromNarrow(UINT codePage, const std::string& in, std::wstring& out)
{
    int size = MultiByteToWideChar(codePage, 0, in.c_str(), -1, nullptr, 0);
    if (size == 0)
        return false;
    std::vector<wchar_t> buffer(size);
    if (MultiByteToWideChar(codePage, 0, in.c_str(), -1, buffer.data(), size) != size)
        return false;
    out.assign(buffer.data());
    return true;
}

} // namespace

bool WideToAnsi(const std::wstring& in, std::string& out)
{
    return NarrowFromWide(CP_ACP, in, out);
}

bool AnsiToWide(const std::string& in, std::wstring& out)
{
    return WideFromNarrow(CP_ACP, in, out);
}

bool WideToUtf8(const std::wstring& in, std::string& out)
{
    return NarrowFromWide(CP_UTF8, in, out);
}

bool Utf8ToWide(const std::string& in, std::wstring& out)
{
    return WideFromNarrow(CP_UTF8, in, out);
}

bool AnsiToUtf8(std::string& out, const std::string& in)
{
    std::wstring wide;
    return AnsiToWide(in, wide) && WideToUtf8(wide, out);
}

bool Utf8ToAnsi(std::string& out, const std::string& in)
{
    std::wstring wide;
    return Utf8ToWide(in, wide) && WideToAnsi(wide, out);
}

std::wstring AnsiToWideString(const std::string& in)
{
    std::wstring out;
    return AnsiToWide(in, out) ? out : std::wstring();
}

bool WideToAnsiExact(const std::wstring& in, std::string& out)
{
    std::string narrow;
    std::wstring back;
    if (!WideToAnsi(in, narrow) || !AnsiToWide(narrow, back) || back != in)
        return false;
    out = narrow;
    return true;
}

std::string UrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string UrlEncodeUtf8(const std::string& ansiText)
{
    if (ansiText.empty())
        return "";
    std::string utf8;
    AnsiToUtf8(utf8, ansiText);
    return UrlEncode(utf8);
}
