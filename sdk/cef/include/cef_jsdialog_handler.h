#pragma once
// The page's alert, confirm and prompt dialogs (TID_UI).
#include "cef_base.h"

class CefBrowser;

enum cef_jsdialog_type_t {
    JSDIALOGTYPE_ALERT = 0,
    JSDIALOGTYPE_CONFIRM,
    JSDIALOGTYPE_PROMPT,
};

// The answer to a dialog the client shows itself: once, on any thread.
class CefJSDialogCallback : public CefBase {
public:
    virtual void Continue(bool success, const CefString& userInput) = 0;
};

class CefJSDialogHandler : public CefBase {
public:
    // Return true when the client shows the dialog itself and answers through the callback, or sets
    // suppressMessage (and returns false) to drop it; false lets the layer show its own dialog.
    virtual bool OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString& originUrl, const CefString& acceptLang,
                            cef_jsdialog_type_t dialogType, const CefString& messageText,
                            const CefString& defaultPromptText, CefRefPtr<CefJSDialogCallback> callback,
                            bool& suppressMessage) { return false; }
};
