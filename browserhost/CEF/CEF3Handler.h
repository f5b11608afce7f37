#pragma once
// The client of one browser: the engine reports the browser's life, loads, navigations, pop-ups,
// downloads, keys and bridge messages here (engine UI thread); the host drives the browser through
// the exported operations from any thread.
#include <windows.h>
#include <oaidl.h>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "../BrowserDelegateList.h"
#include "../JsDelegateLists.h"
#include "../KQCEF2Export.h"
#include "CEF3OSRHandler.h"
#include "cef_client.h"

class WXRequestContextHandler;

class KQCEF2_API CCEF3Handler : public CefClient,
                                public CefLifeSpanHandler,
                                public CefLoadHandler,
                                public CefRenderHandler,
                                public CefDragHandler,
                                public CefDisplayHandler,
                                public CefDownloadHandler,
                                public CefRequestHandler,
                                public CefKeyboardHandler,
                                public CefContextMenuHandler,
                                public CefJSDialogHandler {
public:
    CCEF3Handler();
    ~CCEF3Handler() override;
    CCEF3Handler(const CCEF3Handler&) = delete;
    CCEF3Handler& operator=(const CCEF3Handler&) = delete;

    // CefClient
    CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
    CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
    CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
    CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

    // CefLifeSpanHandler
    bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& targetUrl,
                       const CefString& targetFrameName) override;
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    bool DoClose(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

    // CefLoadHandler
    void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                              bool canGoForward) override;
    void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

    // CefRenderHandler: passed to the off-screen renderer (nothing without one)
    bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
    void OnPaint(CefRefPtr<CefBrowser> browser, cef_paint_element_type_t type, const RectList& dirtyRects,
                 const void* buffer, int width, int height) override;
    void OnCursorChange(CefRefPtr<CefBrowser> browser, HCURSOR cursor) override;
    void UpdateDragCursor(CefRefPtr<CefBrowser> browser, cef_drag_operations_mask_t operation) override;

    // CefDragHandler
    bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                     cef_drag_operations_mask_t mask) override;

    // CefDisplayHandler
    void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) override;
    void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

    // CefDownloadHandler
    void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                          const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback) override;

    // CefRequestHandler
    bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
                        bool isRedirect) override;

    // CefKeyboardHandler
    bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, MSG* osEvent) override;

    // CefContextMenuHandler
    void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model) override;

    // CefJSDialogHandler
    bool OnJSDialog(CefRefPtr<CefBrowser> browser, const CefString& originUrl, const CefString& acceptLang,
                    cef_jsdialog_type_t dialogType, const CefString& messageText, const CefString& defaultPromptText,
                    CefRefPtr<CefJSDialogCallback> callback, bool& suppressMessage) override;

    // The address is in the ANSI code page.
    void NavigateTo(std::string address);
    CefRefPtr<CefBrowser> GetBrowser();
    int GetBrowserId();
    bool IsClosing();
    bool IsWindowLessCEF();
    void SetMainWindowHandle(HWND window);
    HWND GetMainWindowHandle();
    // Hiding before the browser exists is applied once it is created.
    void ShowBrowser(bool show);
    void SetFocus();
    // Stores the browser's area in the parent's client coordinates, nothing else.
    void SetBrowserBoundary(RECT area);
    void SetCEFSize(RECT area);
    void GoBack();
    void GoForward();
    // Makes the browser's cookie manager reread the profile's store, then flushes it.
    void SyncCookie();
    // Writes the browser's cookies and rereads the store first, so the page sees what other
    // browsers stored.
    void Reload();
    // Removes this client's subclass of its parent window, then asks the browser to close; a browser
    // still being created is closed once it exists.
    void CloseBrowser();
    void ShowDevTools();
    void CloseDevTools();
    // Calls the page's global function with the arguments; the caller keeps and clears its VARIANTs.
    // Only posts a message: false without a browser.
    bool SendJSCommand(std::string functionName, std::vector<VARIANT>& args);
    bool HandleAsynJsEvent(int browserId, const std::string& name, CefRefPtr<CefListValue>& args);
    void AddASynCPPCallBack(const CCEF3JSDelegateBase& delegate);
    // Each keeps its own clone of the delegate unless an equal one is registered. A browser-event
    // delegate added after the browser was created still hears BrowserCreated, before its next event.
    void SetBrowserEventCallBack(CCEF3BrowserDelegateBase& delegate);
    void SetBrowserEventDetailCallBack(CCEF3BrowserDelegateBase& delegate);
    void SetStateLoadChangeCallBack(CCEF3BrowserDelegateBase& delegate);
    void SetBrowserDisplayCallBack(CCEF3BrowserDelegateBase& delegate);
    void SetNewBrowserLinkCallBack(CCEF3BrowserDelegateBase& delegate);
    void SetDownloadTaskCallBack(CCEF3BrowserDelegateBase& delegate);

    // With a window: subclasses it for this client (engine UI thread). With null, or a window that
    // is not the main window: removes this client's subclass, on the caller's thread.
    void DealOSRInputMsg(HWND window, bool windowless);
    static LRESULT CALLBACK OSRCEFProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Makes the off-screen renderer (once) for the window's view; fps 0 to 1000, 0 repaints after
    // every paint.
    void InitOSRPaintContext(HWND window, RECT view, int fps);
    // Null without a renderer (nothing locked); otherwise the bitmap (null before the first paint)
    // under the lock, to be released with UnLockOSRBitmap.
    Gdiplus::Bitmap* LockOSRBitmap();
    void UnLockOSRBitmap();

protected:
    void Resize();
    void DealInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    enum DelegateListKind { EventList, EventDetailList, LoadStateList, DisplayList, NewLinkList, DownloadList,
                            DelegateListCount };

    // Runs the work at once on the engine UI thread; elsewhere posts it there with a reference to
    // this client and returns false.
    bool OnUiThreadOrPost(const std::function<void()>& work);
    void AddDelegate(DelegateListKind kind, const CCEF3BrowserDelegateBase& delegate);
    // A copy taken under the lock: clones live until this client goes, so the copy stays valid.
    BrowserDelegateList DelegatesOf(DelegateListKind kind);
    void NotifyBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int value);
    // Engine UI thread: BrowserCreated for the browser-event delegates added after it was raised.
    void AnnounceCreationToLateDelegates();
    void AnnounceCreation(const BrowserDelegateList& late);
    bool IsOwnBrowser(CefRefPtr<CefBrowser> browser);
    // The handler of the browser's request context; null when a link is missing.
    static CefRefPtr<WXRequestContextHandler> ContextHandlerOf(CefRefPtr<CefBrowser> browser);
    void ApplyVisibility(bool show);
    CefRefPtr<CCEF3OSRHandler> Renderer();
    void Subclass(HWND window, bool windowless);
    void RemoveSubclass();
    enum ParentMessageOutcome { PassOn, StopWalk, Swallow };
    ParentMessageOutcome HandleParentMessage(UINT message, WPARAM wParam);

    // A subclassed parent window: its procedure from before the first subclass and its clients in
    // subclassing order. The entry keeps each client alive until the client leaves it. An entry
    // without clients stays while a later subclass of someone else still calls ours.
    struct SubclassedWindow {
        WNDPROC original = nullptr;
        std::vector<CefRefPtr<CCEF3Handler>> handlers;
    };
    typedef std::map<HWND, SubclassedWindow> HandlerMap;
    static HandlerMap s_HandlerMap;
    static std::mutex s_HandlerMapLock;
    // The window is going: its entry and its clients' saved procedures go with it.
    static void ForgetSubclassedWindow(HWND window);

    std::atomic<WNDPROC> m_savedWindowProc{nullptr};
    std::mutex m_delegateLock;
    BrowserDelegateList m_delegates[DelegateListCount];
    bool m_creationAnnounced = false;              // under m_delegateLock
    BrowserDelegateList m_awaitingCreation;        // under m_delegateLock; clones owned by the event list
    JsDelegateLists m_jsDelegates;
    std::mutex m_browserLock;
    CefRefPtr<CefBrowser> m_browser;
    bool m_closeRequested = false;  // under m_browserLock
    std::atomic<int> m_browserId{0};
    std::atomic<bool> m_hidden{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_windowless{false};
    std::atomic<HWND> m_mainWindow{nullptr};
    std::mutex m_viewLock;
    RECT m_viewRect = {};
    CefRefPtr<CCEF3OSRHandler> m_osrHandler;  // under m_viewLock
    IMPLEMENT_REFCOUNTING(CCEF3Handler);
};
