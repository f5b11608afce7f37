#pragma once
// The client of one browser and the handlers through which the browser reports to it (TID_UI).
#include <cstdint>
#include "cef_browser.h"
#include "cef_context_menu_handler.h"
#include "cef_drag_handler.h"
#include "cef_jsdialog_handler.h"
#include "cef_render_handler.h"

class CefLifeSpanHandler : public CefBase {
public:
    // The page asked for a new window; return true to cancel it (the layer opens no pop-up window itself).
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                               const CefString& targetFrameName) { return false; }
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
    // Return false to let the layer go on closing (a windowed browser's top-level window gets WM_CLOSE).
    virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};

enum cef_errorcode_t {
    ERR_NONE = 0,
    ERR_FAILED = -2,
    ERR_ABORTED = -3,
    ERR_INVALID_URL = -300,
    ERR_UNKNOWN_URL_SCHEME = -302,
    ERR_TIMED_OUT = -7,
    ERR_CONNECTION_REFUSED = -102,
    ERR_NAME_NOT_RESOLVED = -105,
    ERR_CERT_AUTHORITY_INVALID = -202,
};

class CefLoadHandler : public CefBase {
public:
    virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                      bool canGoForward) {}
    virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
    virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {}
    virtual void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                             const CefString& errorText, const CefString& failedUrl) {}
};

class CefDisplayHandler : public CefBase {
public:
    virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {}
};

class CefRequest : public CefBase {
public:
    virtual CefString GetURL() = 0;
    virtual CefString GetReferrerURL() = 0;
};

class CefRequestHandler : public CefBase {
public:
    // Return true to cancel the navigation.
    virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, bool isRedirect) { return false; }
};

class CefDownloadItem : public CefBase {
public:
    virtual CefString GetURL() = 0;
    virtual CefString GetSuggestedFileName() = 0;
};

class CefBeforeDownloadCallback : public CefBase {
public:
    virtual void Continue(const CefString& downloadPath, bool showDialog) = 0;
};

class CefDownloadHandler : public CefBase {
public:
    // A download not continued through the callback is dropped.
    virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                                  const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback) {}
};

class CefKeyboardHandler : public CefBase {
public:
    // Return true when the key was handled (the page does not see it).
    virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent) { return false; }
};

class CefClient : public CefBase {
public:
    virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
    virtual CefRefPtr<CefDragHandler> GetDragHandler() { return nullptr; }
    virtual CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() { return nullptr; }
    virtual CefRefPtr<CefDownloadHandler> GetDownloadHandler() { return nullptr; }
    virtual CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() { return nullptr; }
    virtual CefRefPtr<CefRequestHandler> GetRequestHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
    virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
    virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message) { return false; }
};
