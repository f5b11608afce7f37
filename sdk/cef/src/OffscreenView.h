#pragma once
// What an off-screen browser shows: a background that the last key down colours, and a mark at
// every clicked point. Painted on the UI thread into the client's render handler.
#include <mutex>
#include <vector>
#include "cef_client.h"

class OffscreenView {
public:
    // The whole view, at the size the render handler gives now.
    void PaintAll(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client);
    // Input changes what the next paint shows; these are safe on any thread.
    CefRect AddClickMark(int x, int y);
    void ColourForKey(int windowsKeyCode);
    // Repaints the area only (the whole view when the size changed).
    void PaintArea(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, const CefRect& area);
    void MouseMoved(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client);

    static const int kMarkSize = 8;
    static const uint32_t kBackground = 0xFFFFFFFF;  // ARGB white
    static const uint32_t kMark = 0xFFFF0000;        // ARGB red

private:
    void Paint(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, const CefRect* area);

    std::mutex m_lock;
    uint32_t m_background = kBackground;
    std::vector<CefRect> m_marks;
    CefRect m_lastView;
    bool m_cursorSent = false;
};
