#pragma once
// One browser: its shared state, the two objects through which each side sees it, and the life of
// its pages.
#include <map>
#include <mutex>
#include <vector>
#include <memory>
#include "OffscreenView.h"
#include "PageContent.h"
#include "PageFetch.h"
#include "PageView.h"
#include "V8Engine.h"
#include "cef_app.h"
#include "cef_client.h"

class BrowserCore;

// The application given to CefInitialize; null outside its run.
CefRefPtr<CefApp> RunningApp();
void SetRunningApp(CefRefPtr<CefApp> app);

// The settings a context was created with.
CefRequestContextSettings RequestContextSettings(CefRefPtr<CefRequestContext> context);

// A request for a navigation, as the request handler sees it.
CefRefPtr<CefRequest> CreateRequest(const std::wstring& url, const std::wstring& referrer);

// Every browser between creation and close, by identifier.
CefRefPtr<BrowserCore> FindBrowser(int id);
size_t OpenBrowserCount();
// On the renderer thread: forgets every page context (the renderer ends).
void ReleaseAllPageContexts();

class BrowserCore : public CefBase {
public:
    BrowserCore(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, CefRefPtr<CefRequestContext> context);
    ~BrowserCore() override;

    int Id() const { return m_id; }
    CefRefPtr<CefClient> Client() const { return m_client; }
    CefRefPtr<CefRequestContext> RequestContext() const { return m_requestContext; }
    CefRefPtr<CefBrowser> BrowserSide();
    CefRefPtr<CefBrowser> RendererSide();
    CefRefPtr<CefFrame> MainFrame(bool rendererSide);
    HWND Window();
    bool IsClosed();
    // The browser is open and still shows the page of that navigation.
    bool IsCurrent(int navigationId);
    bool IsLoading();
    bool CanGoBack();
    bool CanGoForward();
    std::wstring Url();
    // The page shown now: the last whose navigation finished.
    std::shared_ptr<PageContent> Page();

    // TID_UI: window, registration, OnAfterCreated, first navigation.
    void CreateOnUiThread(const std::wstring& url);
    // Any thread; the navigation itself runs on TID_UI, TID_IO and TID_RENDERER in turn.
    void Navigate(const std::wstring& url);
    void GoInHistory(int step);
    void Reload();
    void StopLoad();
    void Close(bool force);
    // The browser window went away (its parent closed): the browser is gone.
    void OnWindowDestroyed();
    // Off-screen browsers only (null otherwise): the view and its repaint on the UI thread, all of it
    // or one area.
    OffscreenView* Offscreen() { return m_offscreen.get(); }
    // Windowed browsers only (null otherwise): what the window shows, on the UI thread.
    PageView* View() { return m_view.get(); }
    void Repaint(bool whole, CefRect area = CefRect());
    bool SendToBrowser(CefRefPtr<CefProcessMessage> message);
    // Messages and code sent to the renderer are for the page whose document arrived last; they run
    // in that page only, while it is still the one shown and may run code.
    bool SendToRenderer(CefRefPtr<CefProcessMessage> message);
    void ExecuteJavaScript(const std::wstring& code, const std::string& sourceName);
    // Renderer thread only.
    CefRefPtr<V8ContextImpl> PageContext();
    // The context a frame reports: while a message is delivered, none unless the page it was sent
    // to is still the one shown.
    CefRefPtr<V8ContextImpl> FrameContext();
    // TID_UI: a click on a block of the page: a link navigates (or runs its "javascript:" code), a
    // button runs its onclick code. Nothing for other blocks or a page no longer shown.
    void ActivateBlock(const std::shared_ptr<PageContent>& page, int index);
    void ReleasePageContext();

private:
    struct Navigation;
    void StartNavigation(const std::wstring& url, bool addToHistory);
    void CommitPage(std::shared_ptr<Navigation> navigation);
    void BuildPage(std::shared_ptr<Navigation> navigation);
    void RunInlineScripts(const Navigation& navigation);
    void FinishNavigation(std::shared_ptr<Navigation> navigation);
    // TID_IO: the readable content of a fetched document.
    std::shared_ptr<PageContent> ReadPage(const PageDocument& document, const std::wstring& url,
                                          const std::wstring& title);
    // Runs code in the page's heap on TID_RENDERER, while the page is still shown.
    void RunInPage(const std::shared_ptr<PageContent>& page, const std::wstring& code, const std::string& sourceName);
    std::shared_ptr<PageScripts> CommittedPage();
    void ExecuteInPage(const std::shared_ptr<PageScripts>& page, const std::wstring& code, const std::string& sourceName);
    void FinishClose();
    void NotifyLoadingState(bool loading);

    const int m_id;
    CefWindowInfo m_windowInfo;
    CefRefPtr<CefClient> m_client;
    CefRefPtr<CefRequestContext> m_requestContext;
    std::unique_ptr<OffscreenView> m_offscreen;
    std::unique_ptr<PageView> m_view;
    std::mutex m_lock;
    CefRefPtr<CefBrowser> m_browserSide;
    CefRefPtr<CefBrowser> m_rendererSide;
    HWND m_window = nullptr;
    bool m_closed = false;
    bool m_loading = false;
    int m_navigationId = 0;
    FetchCancel m_pageFetches;  // of the page shown or loading now
    std::shared_ptr<PageScripts> m_committedPage;  // of the page whose document arrived last
    std::wstring m_url;
    std::shared_ptr<PageContent> m_page;
    std::vector<std::wstring> m_history;
    int m_historyIndex = -1;
    CefRefPtr<V8ContextImpl> m_pageContext;  // renderer thread only
    // Renderer thread only: whether a message is being delivered, and the page it was sent to.
    bool m_delivering = false;
    std::shared_ptr<PageScripts> m_deliveredFor;
    IMPLEMENT_REFCOUNTING(BrowserCore);
};
