#pragma once
// The renderer of an off-screen browser: copies the engine's paints into a 32-bit ARGB GDI+ bitmap
// of the view under a lock, asks the host window to repaint (after every paint, or paced by a frame
// timer), and turns the host window's input messages into the engine's input events.
#include <windows.h>
#include <gdiplus.h>
#include <mutex>
#include "../KQCEF2Export.h"
#include "MMTimer.h"
#include "cef_browser.h"
#include "cef_render_handler.h"

class KQCEF2_API CCEF3OSRHandler : public CefRenderHandler {
public:
    CCEF3OSRHandler();
    ~CCEF3OSRHandler() override;

    bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
    void OnPaint(CefRefPtr<CefBrowser> browser, cef_paint_element_type_t type, const RectList& dirtyRects,
                 const void* buffer, int width, int height) override;
    void OnCursorChange(CefRefPtr<CefBrowser> browser, HCURSOR cursor) override;

    // fps 0 repaints after every paint; otherwise the frame timer invalidates every 1000 / fps ms.
    void SetPaintContext(HWND window, RECT view, int fps);
    void SetViewRect(RECT view);
    // The browser is kept by its client; it is dropped before the browser goes.
    void SetBrowser(CefRefPtr<CefBrowser> browser);
    // The host window's thread.
    void TranslateInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    Gdiplus::Bitmap* LockBitmap();
    void UnlockBitmap();

private:
    static int InvalidateView(void* renderer);
    CefRefPtr<CefBrowserHost> Host();
    RECT ViewRect();
    void CopyRows(const RectList& dirtyRects, const void* buffer, bool whole);

    CRITICAL_SECTION m_bitmapLock;
    std::mutex m_stateLock;  // the window, view and browser, read on the timer and window threads
    int m_fps = 0;
    HWND m_window = nullptr;
    RECT m_view = {};
    Gdiplus::Bitmap* m_bitmap = nullptr;
    CefRefPtr<CefBrowser> m_browser;
    CFPSTimer m_frameTimer;
    ULONG_PTR m_gdiplusToken = 0;
    IMPLEMENT_REFCOUNTING(CCEF3OSRHandler);
};
