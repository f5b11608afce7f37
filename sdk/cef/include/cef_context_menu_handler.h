#pragma once
// The page's context menu: the client may change the menu before it is shown (TID_UI).
#include "cef_base.h"

class CefBrowser;
class CefFrame;

// The menu's entries, by command id and label.
class CefMenuModel : public CefBase {
public:
    virtual bool Clear() = 0;
    virtual int GetCount() = 0;
    virtual bool AddItem(int commandId, const CefString& label) = 0;
    virtual bool AddSeparator() = 0;
    virtual int GetCommandIdAt(int index) = 0;
    virtual CefString GetLabelAt(int index) = 0;
};

// Where the menu was asked for.
class CefContextMenuParams : public CefBase {
public:
    virtual int GetXCoord() = 0;
    virtual int GetYCoord() = 0;
    virtual CefString GetPageUrl() = 0;
    virtual CefString GetLinkUrl() = 0;
};

class CefContextMenuHandler : public CefBase {
public:
    // A menu left without entries is not shown.
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) {}
};
