/*
 * Converts between UTF-16 and two byte forms. UTF-8 goes through the Windows conversion calls, and
 * CefString builds on that pair; CESU-8, the script engine's form, is coded by hand, one UTF-16
 * unit at a time in one to three bytes.
 */
#include "Text.h"
#include <windows.h>
#include "cef_base.h"

std::wstring Utf8ToUtf16(const std::string& text)
{
    // Windows treats a length of zero as an error, so empty text returns early.
    if (text.empty())
        return std::wstring();
    // The first call only measures. As the size is passed explicitly, the length counts no
    // terminator.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], length);
    return out;
}

std::string Utf16ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], length, nullptr, nullptr);
    return out;
}

std::string Utf16ToCesu8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t unit : text) {
        unsigned c = (unsigned short)unit;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            // Surrogates land here too: D83D becomes ED A0 BD, so a pair takes six bytes where
            // UTF-8 takes four.
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring Cesu8ToUtf16(const char* data, size_t size)
{
    std::wstring out;
    out.reserve(size);
    const unsigned char* p = (const unsigned char*)data;
    const unsigned char* end = p + size;
    while (p < end) {
        unsigned c = *p++;
        // The length checks keep reads inside the data; a lead byte with nothing after it comes
        // out as its own value.
        if (c >= 0xE0 && end - p >= 2) {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xC0 && end - p >= 1) {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
            p += 1;
        }
        out += (wchar_t)c;
    }
    return out;
}

void CefString::FromString(const std::string& utf8)
{
    m_text = Utf8ToUtf16(utf8);
}

std::string CefString::ToString() const
{
    return Utf16ToUtf8(m_text);
}
