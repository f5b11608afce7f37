#include "CEF3OSRHandler.h"
#include <windowsx.h>
#include <algorithm>
#include <cstring>

namespace {
// Double-click and mouse-tracking state of the library's host windows (their thread only).
struct ClickState {
    int lastX = 0;
    int lastY = 0;
    cef_mouse_button_type_t lastButton = MBT_LEFT;
    int count = 0;
    LONG lastTime = 0;
    bool tracking = false;
};
ClickState g_click;

bool KeyDown(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

bool KeyToggled(int key)
{
    return (GetKeyState(key) & 1) != 0;
}

uint32_t LockFlags()
{
    return (KeyToggled(VK_NUMLOCK) ? EVENTFLAG_NUM_LOCK_ON : 0) | (KeyToggled(VK_CAPITAL) ? EVENTFLAG_CAPS_LOCK_ON : 0);
}

uint32_t MouseModifiers(WPARAM wParam)
{
    uint32_t flags = LockFlags();
    if (wParam & MK_CONTROL)
        flags |= EVENTFLAG_CONTROL_DOWN;
    if (wParam & MK_SHIFT)
        flags |= EVENTFLAG_SHIFT_DOWN;
    if (wParam & MK_LBUTTON)
        flags |= EVENTFLAG_LEFT_MOUSE_BUTTON;
    if (wParam & MK_MBUTTON)
        flags |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
    if (wParam & MK_RBUTTON)
        flags |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
    if (KeyDown(VK_MENU))
        flags |= EVENTFLAG_ALT_DOWN;
    return flags;
}

uint32_t SideFlag(int left, int right)
{
    if (KeyDown(left))
        return EVENTFLAG_IS_LEFT;
    return KeyDown(right) ? EVENTFLAG_IS_RIGHT : 0;
}

uint32_t KeyboardModifiers(WPARAM wParam, LPARAM lParam)
{
    uint32_t flags = LockFlags();
    if (KeyDown(VK_SHIFT))
        flags |= EVENTFLAG_SHIFT_DOWN;
    if (KeyDown(VK_CONTROL))
        flags |= EVENTFLAG_CONTROL_DOWN;
    if (KeyDown(VK_MENU))
        flags |= EVENTFLAG_ALT_DOWN;
    bool extended = (lParam & (1 << 24)) != 0;
    switch (wParam) {
    case VK_RETURN:
        return extended ? flags | EVENTFLAG_IS_KEY_PAD : flags;
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
        return extended ? flags : flags | EVENTFLAG_IS_KEY_PAD;
    case VK_NUMLOCK: case VK_DIVIDE: case VK_MULTIPLY: case VK_SUBTRACT: case VK_ADD: case VK_DECIMAL:
    case VK_CLEAR:
        return flags | EVENTFLAG_IS_KEY_PAD;
    case VK_SHIFT:
        return flags | SideFlag(VK_LSHIFT, VK_RSHIFT);
    case VK_CONTROL:
        return flags | SideFlag(VK_LCONTROL, VK_RCONTROL);
    case VK_MENU:
        return flags | SideFlag(VK_LMENU, VK_RMENU);
    case VK_LWIN:
        return flags | EVENTFLAG_IS_LEFT;
    case VK_RWIN:
        return flags | EVENTFLAG_IS_RIGHT;
    }
    if (wParam >= VK_NUMPAD0 && wParam <= VK_NUMPAD9)
        flags |= EVENTFLAG_IS_KEY_PAD;
    return flags;
}

cef_mouse_button_type_t ButtonOf(UINT message)
{
    switch (message) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return MBT_RIGHT;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return MBT_MIDDLE;
    default: return MBT_LEFT;
    }
}

// A click far or long enough from the last one starts a new count.
bool ClickCancelled(int x, int y, LONG now)
{
    return abs(g_click.lastX - x) > GetSystemMetrics(SM_CXDOUBLECLK) / 2 ||
           abs(g_click.lastY - y) > GetSystemMetrics(SM_CYDOUBLECLK) / 2 ||
           (DWORD)(now - g_click.lastTime) > GetDoubleClickTime();
}
}

CCEF3OSRHandler::CCEF3OSRHandler()
{
    InitializeCriticalSection(&m_bitmapLock);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

// The frame timer stops first and waits for a running tick, so no tick reaches a half-gone renderer.
CCEF3OSRHandler::~CCEF3OSRHandler()
{
    m_frameTimer.Stop();
    delete m_bitmap;
    DeleteCriticalSection(&m_bitmapLock);
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CCEF3OSRHandler::SetPaintContext(HWND window, RECT view, int fps)
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_window = window;
        m_view = view;
        m_fps = fps > 0 && fps <= 1000 ? fps : 0;  // outside the range: a repaint after every paint
    }
    if (fps > 0 && fps <= 1000)
        m_frameTimer.Start(1000 / fps, &CCEF3OSRHandler::InvalidateView, this);
}

void CCEF3OSRHandler::SetViewRect(RECT view)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_view = view;
}

void CCEF3OSRHandler::SetBrowser(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_browser = browser;
}

RECT CCEF3OSRHandler::ViewRect()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_view;
}

CefRefPtr<CefBrowserHost> CCEF3OSRHandler::Host()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_browser ? m_browser->GetHost() : nullptr;
}

int CCEF3OSRHandler::InvalidateView(void* renderer)
{
    auto* self = static_cast<CCEF3OSRHandler*>(renderer);
    RECT view = self->ViewRect();
    HWND window;
    {
        std::lock_guard<std::mutex> guard(self->m_stateLock);
        window = self->m_window;
    }
    InvalidateRect(window, &view, TRUE);
    return 1;
}

bool CCEF3OSRHandler::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (!m_window)
        return false;
    rect = CefRect(m_view.left, m_view.top, m_view.right - m_view.left, m_view.bottom - m_view.top);
    return true;
}

void CCEF3OSRHandler::OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t, const RectList& dirtyRects,
                              const void* buffer, int width, int height)
{
    RECT view = ViewRect();
    int viewWidth = view.right - view.left, viewHeight = view.bottom - view.top;
    if (!buffer || width != viewWidth || height != viewHeight || width <= 0 || height <= 0)
        return;
    EnterCriticalSection(&m_bitmapLock);
    bool whole = false;
    if (m_bitmap && ((int)m_bitmap->GetWidth() != width || (int)m_bitmap->GetHeight() != height)) {
        delete m_bitmap;
        m_bitmap = nullptr;
        whole = true;
    }
    if (!m_bitmap)
        m_bitmap = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    CopyRows(dirtyRects, buffer, whole);
    LeaveCriticalSection(&m_bitmapLock);
    int fps;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        fps = m_fps;
    }
    if (fps == 0)
        InvalidateView(this);
}

// Rows are copied by the bitmap's own stride; a dirty rectangle outside the bitmap ends the copy.
void CCEF3OSRHandler::CopyRows(const RectList& dirtyRects, const void* buffer, bool whole)
{
    int width = m_bitmap->GetWidth(), height = m_bitmap->GetHeight();
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData bits;
    if (m_bitmap->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB,
                           &bits) != Gdiplus::Ok)
        return;
    const auto* source = static_cast<const BYTE*>(buffer);
    auto* target = static_cast<BYTE*>(bits.Scan0);
    auto copy = [&](int x, int y, int w, int h) {
        for (int row = y; row < y + h; ++row)
            memcpy(target + (ptrdiff_t)row * bits.Stride + x * 4, source + ((size_t)row * width + x) * 4, (size_t)w * 4);
    };
    if (whole) {
        copy(0, 0, width, height);
    } else {
        for (const CefRect& dirty : dirtyRects) {
            if (dirty.x < 0 || dirty.y < 0 || dirty.width < 0 || dirty.height < 0 || dirty.x + dirty.width > width ||
                dirty.y + dirty.height > height)
                break;
            copy(dirty.x, dirty.y, dirty.width, dirty.height);
        }
    }
    m_bitmap->UnlockBits(&bits);
}

void CCEF3OSRHandler::OnCursorChange(CefRefPtr<CefBrowser>, HCURSOR cursor)
{
    HWND window;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        window = m_window;
    }
    if (!IsWindow(window))
        return;
    SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    SetCursor(cursor);
}

Gdiplus::Bitmap* CCEF3OSRHandler::LockBitmap()
{
    EnterCriticalSection(&m_bitmapLock);
    return m_bitmap;
}

void CCEF3OSRHandler::UnlockBitmap()
{
    LeaveCriticalSection(&m_bitmapLock);
}

// Turns the message into the engine's input event; the window's own procedure still gets the
// message afterwards (once: no default processing here).
void CCEF3OSRHandler::TranslateInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CefRefPtr<CefBrowserHost> host = Host();
    RECT view = ViewRect();
    CefMouseEvent mouse;
    mouse.x = GET_X_LPARAM(lParam) - view.left;
    mouse.y = GET_Y_LPARAM(lParam) - view.top;
    mouse.modifiers = MouseModifiers(wParam);
    LONG now = GetMessageTime();
    bool cancelled = false;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
        message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) {
        cancelled = ClickCancelled(mouse.x, mouse.y, now);
        if (cancelled && (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE))
            g_click = ClickState{0, 0, g_click.lastButton, 0, 0, g_click.tracking};
    }
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (host)
            host->SendFocusEvent(message == WM_SETFOCUS);
        break;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR: {
        CefKeyEvent key;
        key.type = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) ? KEYEVENT_RAWKEYDOWN
                   : (message == WM_KEYUP || message == WM_SYSKEYUP) ? KEYEVENT_KEYUP
                                                                      : KEYEVENT_CHAR;
        key.modifiers = KeyboardModifiers(wParam, lParam);
        key.windows_key_code = (int)wParam;
        key.native_key_code = (int)lParam;
        key.is_system_key = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
        if (host)
            host->SendKeyEvent(key);
        break;
    }
    case WM_MOUSEMOVE:
        if (!g_click.tracking) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            g_click.tracking = true;
        }
        if (host)
            host->SendMouseMoveEvent(mouse, false);
        break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: {
        SetCapture(window);
        SetFocus(window);
        cef_mouse_button_type_t button = ButtonOf(message);
        if (!cancelled && button == g_click.lastButton) {
            ++g_click.count;
        } else {
            g_click.count = 1;
            g_click.lastX = mouse.x;
            g_click.lastY = mouse.y;
        }
        g_click.lastTime = now;
        g_click.lastButton = button;
        if (host)
            host->SendMouseClickEvent(mouse, button, false, g_click.count);
        break;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        if (GetCapture() == window)
            ReleaseCapture();
        if (host)
            host->SendMouseClickEvent(mouse, ButtonOf(message), true, g_click.count);
        break;
    case WM_MOUSEWHEEL: {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (WindowFromPoint(screen) != window)
            break;
        ScreenToClient(window, &screen);
        mouse.x = screen.x - view.left;
        mouse.y = screen.y - view.top;
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (host)
            host->SendMouseWheelEvent(mouse, KeyDown(VK_SHIFT) ? delta : 0, KeyDown(VK_SHIFT) ? 0 : delta);
        break;
    }
    case WM_MOUSELEAVE: {
        if (g_click.tracking) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_CANCEL | TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            g_click.tracking = false;
        }
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        mouse.x = cursor.x - view.left;
        mouse.y = cursor.y - view.top;
        if (host)
            host->SendMouseMoveEvent(mouse, true);
        break;
    }
    }
}
