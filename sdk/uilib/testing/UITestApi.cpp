#include "UITestApi.h"

#include "UIGdiplus.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

namespace UiLib::Testing {
namespace {

bool EncoderClsid(CLSID& clsid)
{
    UINT count = 0;
    UINT bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    std::vector<BYTE> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(encoders[i].MimeType, L"image/png") == 0) {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

bool SaveBitmap(HBITMAP bitmap, const std::wstring& path)
{
    CGdiplusSession gdiplus;
    CLSID png;
    if (!EncoderClsid(png)) {
        return false;
    }
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    return image && image->Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// Draws into a screen-compatible bitmap of the window's client size and saves it.
template <typename Draw>
bool SaveDrawing(HWND window, const std::wstring& path, Draw draw)
{
    RECT client;
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(memory, bitmap);
    draw(memory, screen);
    SelectObject(memory, old);
    bool saved = SaveBitmap(bitmap, path);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

POINT ClientCentre(CControlUI* control)
{
    const RECT& rc = control->GetPos();
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

}  // namespace

CControlUI* FindControl(HWND window, const std::wstring& name)
{
    CPaintManagerUI* manager = CPaintManagerUI::FromWindow(window);
    return manager ? manager->FindControl(name) : nullptr;
}

HWND FindProcessWindow(const wchar_t* className)
{
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            wchar_t name[256] = {};
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId() || !GetClassNameW(window, name, 256) ||
                wcscmp(name, search->className) != 0) {
                return TRUE;
            }
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool PostClick(HWND window, const std::wstring& name)
{
    CPaintManagerUI* manager = CPaintManagerUI::FromWindow(window);
    if (!manager) {
        return false;
    }
    manager->EnsureLayout();
    CControlUI* control = manager->FindControl(name);
    if (!control || !control->IsVisibleInTree()) {
        return false;
    }
    POINT pt = ClientCentre(control);
    POINT screen = pt;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    LPARAM where = MAKELPARAM(pt.x, pt.y);
    PostMessageW(window, WM_MOUSEMOVE, 0, where);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
    return true;
}

bool Click(HWND window, const std::wstring& name)
{
    if (!PostClick(window, name)) {
        return false;
    }
    PumpMessages(50);
    return true;
}

bool TypeText(HWND window, const std::wstring& name, const std::wstring& text)
{
    auto* edit = dynamic_cast<CEditUI*>(FindControl(window, name));
    if (!edit || !edit->GetNativeWindow()) {
        return false;
    }
    edit->SetFocus();
    for (wchar_t ch : text) {
        PostMessageW(edit->GetNativeWindow(), WM_CHAR, ch, 1);
    }
    PumpMessages(50);
    return true;
}

void PostKey(HWND target, UINT virtualKey)
{
    HWND to = target ? target : GetFocus();
    PostMessageW(to, WM_KEYDOWN, virtualKey, 1);
    PostMessageW(to, WM_KEYUP, virtualKey, 0xC0000001);
}

void PumpMessages(DWORD milliseconds)
{
    PumpUntil([](void*) { return false; }, nullptr, milliseconds);
}

bool PumpUntil(bool (*done)(void*), void* context, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (!done(context)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (GetTickCount() - start >= milliseconds) {
            return done(context);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds)
{
    return PumpUntil([](void* context) { return (*static_cast<const std::function<bool()>*>(context))(); },
                     const_cast<std::function<bool()>*>(&done), milliseconds);
}

bool RenderToPng(HWND window, const std::wstring& path)
{
    CPaintManagerUI* manager = CPaintManagerUI::FromWindow(window);
    if (!manager) {
        return false;
    }
    return SaveDrawing(window, path, [&](HDC memory, HDC) {
        manager->PaintTo(memory);
        // Native children (edits) paint themselves at their place.
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) {
                continue;
            }
            RECT rc;
            GetWindowRect(child, &rc);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rc), 2);
            int saved = SaveDC(memory);
            SetViewportOrgEx(memory, rc.left, rc.top, nullptr);
            IntersectClipRect(memory, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
            SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
            RestoreDC(memory, saved);
        }
    });
}

bool CaptureScreenToPng(HWND window, const std::wstring& path)
{
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return SaveDrawing(window, path, [&](HDC memory, HDC screen) {
        RECT client;
        GetClientRect(window, &client);
        BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    });
}

bool LoadPng(const std::wstring& path, PngPixels& pixels)
{
    CGdiplusSession gdiplus;
    Gdiplus::Bitmap image(path.c_str());
    if (image.GetLastStatus() != Gdiplus::Ok) {
        return false;
    }
    pixels.width = static_cast<int>(image.GetWidth());
    pixels.height = static_cast<int>(image.GetHeight());
    pixels.argb.assign(static_cast<size_t>(pixels.width) * pixels.height, 0);
    Gdiplus::Rect all(0, 0, pixels.width, pixels.height);
    Gdiplus::BitmapData data = {};
    if (image.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        return false;
    }
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        std::copy(row, row + pixels.width, pixels.argb.begin() + static_cast<size_t>(y) * pixels.width);
    }
    image.UnlockBits(&data);
    return true;
}

int CountPixels(const PngPixels& pixels, const RECT& area, bool (*kind)(DWORD))
{
    int count = 0;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, pixels.height); ++y) {
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, pixels.width); ++x) {
            count += kind(pixels.At(x, y));
        }
    }
    return count;
}

}  // namespace UiLib::Testing
