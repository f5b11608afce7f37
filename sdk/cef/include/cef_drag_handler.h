#pragma once
// Something dragged over the page from outside (TID_UI).
#include "cef_base.h"

class CefBrowser;

enum cef_drag_operations_mask_t {
    DRAG_OPERATION_NONE = 0,
    DRAG_OPERATION_COPY = 1,
    DRAG_OPERATION_LINK = 2,
    DRAG_OPERATION_MOVE = 16,
    DRAG_OPERATION_EVERY = 0xffffffff,
};

class CefDragData : public CefBase {
public:
    virtual bool IsLink() = 0;
    virtual bool IsFile() = 0;
    virtual CefString GetLinkURL() = 0;
    virtual CefString GetFragmentText() = 0;
    virtual CefString GetFileName() = 0;
};

class CefDragHandler : public CefBase {
public:
    // Return true to refuse the drag; false lets the page take it.
    virtual bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                             cef_drag_operations_mask_t mask) { return false; }
};
