#pragma once
// Attribute parsing and the drawing primitives every control paints with (GDI text, GDI+ fills
// and images).
#include <windows.h>

#include <string>

namespace UiLib {

class CPaintManagerUI;

// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB"; 0 when unreadable.
DWORD ParseColor(const wchar_t* text);
// "l,t,r,b"; missing numbers are 0.
RECT ParseRect(const wchar_t* text);
SIZE ParseSize(const wchar_t* text);
bool ParseBool(const wchar_t* text);
std::wstring Utf8ToWideText(const char* text);

class CRenderEngine {
public:
    static void FillColor(HDC dc, const RECT& rc, DWORD argb);
    static void DrawBorder(HDC dc, const RECT& rc, int size, DWORD argb);
    // image is a file name in the layout archive, or "file='name' dest='l,t,r,b'" where dest is
    // relative to rc; returns false when the image cannot be loaded.
    static bool DrawImage(HDC dc, CPaintManagerUI* manager, const RECT& rc, const std::wstring& image);
    // style takes DT_* flags.
    static void DrawText(HDC dc, CPaintManagerUI* manager, const RECT& rc, const std::wstring& text,
                         DWORD argb, int font, UINT style);
};

}  // namespace UiLib
