#pragma once
// Off-screen browsers: the client's render handler gives the view's area and receives the view's
// pixels; the host feeds it input events.
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cef_base.h"
#include "cef_drag_handler.h"

class CefBrowser;

struct CefRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    CefRect() = default;
    CefRect(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}
    bool operator==(const CefRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

enum cef_paint_element_type_t {
    PET_VIEW = 0,
    PET_POPUP,
};

enum cef_event_flags_t {
    EVENTFLAG_NONE = 0,
    EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
    EVENTFLAG_SHIFT_DOWN = 1 << 1,
    EVENTFLAG_CONTROL_DOWN = 1 << 2,
    EVENTFLAG_ALT_DOWN = 1 << 3,
    EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
    EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
    EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
    EVENTFLAG_NUM_LOCK_ON = 1 << 8,
    EVENTFLAG_IS_KEY_PAD = 1 << 9,
    EVENTFLAG_IS_LEFT = 1 << 10,
    EVENTFLAG_IS_RIGHT = 1 << 11,
};

enum cef_mouse_button_type_t {
    MBT_LEFT = 0,
    MBT_MIDDLE,
    MBT_RIGHT,
};

struct CefMouseEvent {
    int x = 0;
    int y = 0;
    uint32_t modifiers = 0;
};

enum cef_key_event_type_t {
    KEYEVENT_RAWKEYDOWN = 0,
    KEYEVENT_KEYDOWN,
    KEYEVENT_KEYUP,
    KEYEVENT_CHAR,
};

struct CefKeyEvent {
    cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
    uint32_t modifiers = 0;
    int windows_key_code = 0;
    int native_key_code = 0;
    int is_system_key = 0;
    wchar_t character = 0;
    wchar_t unmodified_character = 0;
};

typedef std::vector<CefRect> RectList;

class CefRenderHandler : public CefBase {
public:
    // The view's area in the host window's client coordinates; false when there is none.
    virtual bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) { return false; }
    // buffer: width * height BGRA pixels, rows of width * 4 bytes, top row first; valid during the call.
    virtual void OnPaint(CefRefPtr<CefBrowser> browser, cef_paint_element_type_t type, const RectList& dirtyRects,
                         const void* buffer, int width, int height) {}
    virtual void OnCursorChange(CefRefPtr<CefBrowser> browser, HCURSOR cursor) {}
    // The operation a drag over the view would do now.
    virtual void UpdateDragCursor(CefRefPtr<CefBrowser> browser, cef_drag_operations_mask_t operation) {}
};
