#include "OffscreenView.h"
#include <algorithm>

CefRect OffscreenView::AddClickMark(int x, int y)
{
    CefRect mark(x, y, kMarkSize, kMarkSize);
    std::lock_guard<std::mutex> guard(m_lock);
    m_marks.push_back(mark);
    return mark;
}

void OffscreenView::ColourForKey(int windowsKeyCode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_background = 0xFF000000u | (uint32_t)(windowsKeyCode & 0xFF);
}

void OffscreenView::PaintAll(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client)
{
    Paint(browser, client, nullptr);
}

void OffscreenView::PaintArea(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, const CefRect& area)
{
    Paint(browser, client, &area);
}

void OffscreenView::MouseMoved(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client)
{
    CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_cursorSent || !handler)
            return;
        m_cursorSent = true;
    }
    handler->OnCursorChange(browser, LoadCursorW(nullptr, (LPCWSTR)IDC_HAND));
}

void OffscreenView::Paint(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client, const CefRect* area)
{
    CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
    CefRect view;
    if (!handler || !handler->GetViewRect(browser, view) || view.width <= 0 || view.height <= 0)
        return;
    std::vector<uint32_t> pixels;
    RectList dirty;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bool resized = view.width != m_lastView.width || view.height != m_lastView.height;
        m_lastView = view;
        pixels.assign((size_t)view.width * view.height, m_background);
        for (const CefRect& mark : m_marks) {
            for (int y = std::max(mark.y, 0); y < std::min(mark.y + mark.height, view.height); ++y) {
                for (int x = std::max(mark.x, 0); x < std::min(mark.x + mark.width, view.width); ++x)
                    pixels[(size_t)y * view.width + x] = kMark;
            }
        }
        CefRect whole(0, 0, view.width, view.height);
        if (!area || resized) {
            dirty.push_back(whole);
        } else {
            int left = std::max(area->x, 0), top = std::max(area->y, 0);
            int right = std::min(area->x + area->width, view.width), bottom = std::min(area->y + area->height, view.height);
            if (right <= left || bottom <= top)
                return;
            dirty.push_back(CefRect(left, top, right - left, bottom - top));
        }
    }
    handler->OnPaint(browser, PET_VIEW, dirty, pixels.data(), view.width, view.height);
}
