#pragma once
// The QR sign-in library, loaded from the program's folder for one call and freed right after it.
#include <windows.h>
#include <string>

struct ScansignResult {
    bool loaded = false;  // false: the library or its export is missing
    std::wstring token;   // empty: the QR window was closed without a sign-in
    std::wstring extra;
};

// Shows the QR window modally with owner as its owner; returns when it closes.
ScansignResult RunScansign(HWND owner);
