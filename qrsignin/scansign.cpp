// scansign.dll: the QR sign-in library, with its one export.
#include <windows.h>

#include "ScansignWindow.h"

namespace {
HINSTANCE s_module = nullptr;
}

extern "C" __declspec(dllexport) void scansign(HWND owner, wchar_t* token, int tokenCap, wchar_t* extra, int extraCap)
{
    RunQrSignIn(s_module, owner, token, tokenCap, extra, extraCap);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    s_module = instance;
    return TRUE;
}
