#include "ScansignLoader.h"

#include "Files.h"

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
    // From the program's own folder only: a bare name would go on searching the current directory
    // and PATH when the file is missing here, and run whatever it found there.
    const std::wstring path = PathBesideExe(L"scansign.dll");
    HMODULE library = path.empty() ? nullptr : LoadLibraryW(path.c_str());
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
