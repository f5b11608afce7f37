#include "UIRender.h"

#include "UIGdiplus.h"

#include <cwchar>
#include <cwctype>

#include "UIManager.h"
#include "UIResource.h"

namespace UiLib {
namespace {

COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// Reads name='value' out of an image description.
std::wstring ImageAttribute(const std::wstring& image, const wchar_t* name)
{
    std::wstring key = std::wstring(name) + L"='";
    size_t start = image.find(key);
    if (start == std::wstring::npos) {
        return L"";
    }
    start += key.size();
    size_t end = image.find(L'\'', start);
    return image.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

}  // namespace

DWORD ParseColor(const wchar_t* text)
{
    if (!text) {
        return 0;
    }
    while (*text == L'#' || std::iswspace(*text)) {
        ++text;
    }
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        text += 2;
    }
    wchar_t* end = nullptr;
    DWORD value = static_cast<DWORD>(std::wcstoul(text, &end, 16));
    if (end == text) {
        return 0;
    }
    return end - text <= 6 ? (value | 0xFF000000) : value;
}

RECT ParseRect(const wchar_t* text)
{
    long values[4] = {};
    const wchar_t* cursor = text ? text : L"";
    for (long& value : values) {
        wchar_t* end = nullptr;
        value = std::wcstol(cursor, &end, 10);
        if (end == cursor) {
            break;
        }
        cursor = *end == L',' ? end + 1 : end;
    }
    return RECT{values[0], values[1], values[2], values[3]};
}

SIZE ParseSize(const wchar_t* text)
{
    RECT rc = ParseRect(text);
    return SIZE{rc.left, rc.top};
}

bool ParseBool(const wchar_t* text) { return text && (wcscmp(text, L"true") == 0 || wcscmp(text, L"1") == 0); }

std::wstring Utf8ToWideText(const char* text)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return L"";
    }
    std::wstring wide(length - 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    return wide;
}

void CRenderEngine::FillColor(HDC dc, const RECT& rc, DWORD argb)
{
    if ((argb >> 24) == 0) {
        return;
    }
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    graphics.FillRectangle(&brush, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                           static_cast<INT>(rc.right - rc.left), static_cast<INT>(rc.bottom - rc.top));
}

void CRenderEngine::DrawBorder(HDC dc, const RECT& rc, int size, DWORD argb)
{
    if (size <= 0 || (argb >> 24) == 0) {
        return;
    }
    FillColor(dc, RECT{rc.left, rc.top, rc.right, rc.top + size}, argb);
    FillColor(dc, RECT{rc.left, rc.bottom - size, rc.right, rc.bottom}, argb);
    FillColor(dc, RECT{rc.left, rc.top + size, rc.left + size, rc.bottom - size}, argb);
    FillColor(dc, RECT{rc.right - size, rc.top + size, rc.right, rc.bottom - size}, argb);
}

bool CRenderEngine::DrawImage(HDC dc, CPaintManagerUI* manager, const RECT& rc, const std::wstring& image)
{
    if (image.empty() || !manager || !manager->GetResource()) {
        return false;
    }
    std::wstring file = ImageAttribute(image, L"file");
    if (file.empty()) {
        file = image;
    }
    Gdiplus::Bitmap* bitmap = manager->GetImage(file);
    if (!bitmap) {
        return false;
    }
    RECT target = rc;
    std::wstring dest = ImageAttribute(image, L"dest");
    if (!dest.empty()) {
        RECT offsets = ParseRect(dest.c_str());
        target = RECT{rc.left + offsets.left, rc.top + offsets.top, rc.left + offsets.right, rc.top + offsets.bottom};
    }
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(bitmap, Gdiplus::Rect(target.left, target.top, target.right - target.left, target.bottom - target.top));
    return true;
}

void CRenderEngine::DrawText(HDC dc, CPaintManagerUI* manager, const RECT& rc, const std::wstring& text, DWORD argb,
                             int font, UINT style)
{
    if (text.empty()) {
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, manager->GetFont(font));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, ToColorRef(argb));
    RECT box = rc;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, style | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

}  // namespace UiLib
