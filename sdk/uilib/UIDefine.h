#pragma once
// Events, notifications and the callback interfaces shared by every part of the window library.
#include <windows.h>

#include <string>

namespace UiLib {

class CControlUI;

// Event numbers are part of the contract with the controls that derive from the library's.
enum UiEventType {
    UIEVENT_MOUSEMOVE = 9,
    UIEVENT_MOUSELEAVE = 10,
    UIEVENT_MOUSEENTER = 11,
    UIEVENT_BUTTONDOWN = 13,
    UIEVENT_BUTTONUP = 14,
    UIEVENT_SCROLLWHEEL = 15,
};

// Where layouts come from: 4 is a zip archive held in a resource of type "ZIPRES", 2 a zip
// archive handed over in memory (CPaintManagerUI::SetResourceZip).
enum UiResourceType {
    UILIB_ZIP = 2,
    UILIB_ZIPRESOURCE = 4,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {};  // client coordinates of the paint window
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct TNotifyUI {
    std::wstring sType;  // "click", "selectchanged", "textchanged", "itemselect"
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;

protected:
    virtual ~INotifyUI() = default;
};

class IMessageFilterUI {
public:
    // Sees a window's messages before the library; setting handled stops them there.
    virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
    virtual ~IMessageFilterUI() = default;
};

class IDialogBuilderCallback {
public:
    // Asked for every element name the library does not know; null skips the element.
    virtual CControlUI* CreateControl(const wchar_t* className) = 0;

protected:
    virtual ~IDialogBuilderCallback() = default;
};

}  // namespace UiLib
