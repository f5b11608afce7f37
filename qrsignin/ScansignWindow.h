#pragma once
// One QR sign-in: the whole work of the export "scansign".
#include <windows.h>

// module is the library whose resources hold the layout zip ("IDR_ZIPRES1" of type "ZIPRES").
void RunQrSignIn(HINSTANCE module, HWND owner, wchar_t* token, int tokenCap, wchar_t* extra, int extraCap);
