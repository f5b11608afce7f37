#include "Versions.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <vector>

namespace {

// The next dotted number of text, consuming its "."; 0 at the end of the text. Digits are not
// checked; the sum wraps rather than overflows on absurdly long numbers.
template <typename Char>
int64_t NextVersionNumber(const Char*& text)
{
    uint64_t value = 0;
    while (*text && *text != Char('.')) {
        value = value * 10 + static_cast<uint64_t>(static_cast<int64_t>(*text) - 48);
        ++text;
    }
    if (*text == Char('.'))
        ++text;
    return static_cast<int64_t>(value);
}

template <typename Char>
int CompareDotted(const Char* a, const Char* b)
{
    while (*a || *b) {
        int64_t left = NextVersionNumber(a);
        int64_t right = NextVersionNumber(b);
        if (left > right)
            return 1;
        if (left < right)
            return -1;
    }
    return 0;
}

} // namespace

std::wstring GetFileVersionString(const std::wstring& path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return L"";
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return L"";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return L"";
    wchar_t text[64] = {};
    swprintf(text, 64, L"%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    return text;
}

int CompareVersion(const char* a, const char* b)
{
    if (strcmp(a, b) == 0)
        return 0;
    return CompareDotted(a, b);
}

int CompareVersionW(const wchar_t* a, const wchar_t* b)
{
    if (wcscmp(a, b) == 0)
        return 0;
    return CompareDotted(a, b);
}
