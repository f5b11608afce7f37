#include "ScansignLoader.h"

namespace {
using ScansignExport = void(__cdecl*)(HWND owner, wchar_t* token, int tokenCap, wchar_t* extra,
                                      int extraCap);
const int kBufferChars = 256;

// The library writes its texts without a terminating null.
std::wstring BufferText(const wchar_t* buffer)
{
    return std::wstring(buffer, wcsnlen(buffer, kBufferChars));
}
}

ScansignResult RunScansign(HWND owner)
{
    ScansignResult result;
    wchar_t token[kBufferChars] = {};
    wchar_t extra[kBufferChars] = {};
    HMODULE library = LoadLibraryW(L"scansign.dll");
    if (!library)
        return result;
    auto scansign = reinterpret_cast<ScansignExport>(GetProcAddress(library, "scansign"));
    if (scansign) {
        scansign(owner, token, kBufferChars, extra, kBufferChars);
        result.loaded = true;
        result.token = BufferText(token);
        result.extra = BufferText(extra);
    }
    FreeLibrary(library);
    return result;
}
