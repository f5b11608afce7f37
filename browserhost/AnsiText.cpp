#include "AnsiText.h"

#include <windows.h>

std::wstring AnsiToUtf16(const std::string& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring out(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &out[0], length);
    return out;
}
