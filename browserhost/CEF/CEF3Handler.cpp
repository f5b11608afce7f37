#include "CEF3Handler.h"
#include "../AnsiText.h"
#include "../VariantConversion.h"
#include "CEF3Manager.h"
#include "WXRequestContextHandler.h"
#include "cef_task.h"

CCEF3Handler::CCEF3Handler() = default;

CCEF3Handler::~CCEF3Handler()
{
    for (BrowserDelegateList& list : m_delegates)
        ClearBrowserDelegateList(list);
}

bool CCEF3Handler::OnUiThreadOrPost(const std::function<void()>& work)
{
    if (CefCurrentlyOn(TID_UI))
        return work(), true;
    CefRefPtr<CCEF3Handler> self = this;
    CefPostTask(TID_UI, CefCreateClosureTask([self, work] { work(); }));
    return false;
}

void CCEF3Handler::NavigateTo(std::string address)
{
    if (CefRefPtr<CefBrowser> browser = GetBrowser())
        browser->GetMainFrame()->LoadURL(AnsiToUtf16(address));
}

CefRefPtr<CefBrowser> CCEF3Handler::GetBrowser()
{
    std::lock_guard<std::mutex> guard(m_browserLock);
    return m_browser;
}

int CCEF3Handler::GetBrowserId()
{
    return m_browserId;
}

bool CCEF3Handler::IsClosing()
{
    return m_closing;
}

bool CCEF3Handler::IsWindowLessCEF()
{
    return m_windowless;
}

void CCEF3Handler::SetMainWindowHandle(HWND window)
{
    OnUiThreadOrPost([this, window] { m_mainWindow = window; });
}

HWND CCEF3Handler::GetMainWindowHandle()
{
    return m_mainWindow;
}

void CCEF3Handler::ShowBrowser(bool show)
{
    m_hidden = !show;
    if (GetBrowser())
        OnUiThreadOrPost([this, show] { ApplyVisibility(show); });
}

void CCEF3Handler::ApplyVisibility(bool show)
{
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser)
        return;
    CefRefPtr<CefBrowserHost> host = browser->GetHost();
    if (Renderer()) {
        host->WasHidden(!show);
        return;
    }
    HWND window = host->GetWindowHandle();
    RECT view;
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        view = m_viewRect;
    }
    int width = show ? view.right - view.left : 0;
    int height = show ? view.bottom - view.top : 0;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    ShowWindow(window, show ? SW_SHOWNORMAL : SW_HIDE);
}

void CCEF3Handler::SetFocus()
{
    OnUiThreadOrPost([this] {
        if (CefRefPtr<CefBrowser> browser = GetBrowser())
            browser->GetHost()->SetFocus(true);
    });
}

void CCEF3Handler::SetBrowserBoundary(RECT area)
{
    std::lock_guard<std::mutex> guard(m_viewLock);
    m_viewRect = area;
}

void CCEF3Handler::Resize()
{
    OnUiThreadOrPost([this] {
        if (CefRefPtr<CefBrowser> browser = GetBrowser())
            browser->GetHost()->WasResized();
    });
}

// Without a browser an empty area is stored like any other; a non-empty one is ignored.
void CCEF3Handler::SetCEFSize(RECT area)
{
    if (!GetBrowser() && !IsRectEmpty(&area))
        return;
    SetBrowserBoundary(area);
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer()) {
        renderer->SetViewRect(area);
        Resize();
        return;
    }
    OnUiThreadOrPost([this, area] {
        if (CefRefPtr<CefBrowser> browser = GetBrowser())
            SetWindowPos(browser->GetHost()->GetWindowHandle(), nullptr, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void CCEF3Handler::GoBack()
{
    if (CefRefPtr<CefBrowser> browser = GetBrowser())
        browser->GoBack();
}

void CCEF3Handler::GoForward()
{
    if (CefRefPtr<CefBrowser> browser = GetBrowser())
        browser->GoForward();
}

CefRefPtr<WXRequestContextHandler> CCEF3Handler::ContextHandlerOf(CefRefPtr<CefBrowser> browser)
{
    CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
    CefRefPtr<CefRequestContext> context = host ? host->GetRequestContext() : nullptr;
    CefRefPtr<CefRequestContextHandler> handler = context ? context->GetHandler() : nullptr;
    return dynamic_cast<WXRequestContextHandler*>(handler.get());
}

void CCEF3Handler::SyncCookie()
{
    if (CefRefPtr<WXRequestContextHandler> handler = ContextHandlerOf(GetBrowser())) {
        handler->RecreateCookieManager();
        handler->FlushCookieStore();
    }
}

void CCEF3Handler::Reload()
{
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser)
        return;
    if (CefRefPtr<WXRequestContextHandler> handler = ContextHandlerOf(browser)) {
        handler->FlushCookieStore();
        handler->RecreateCookieManager();
    }
    browser->Reload();
}

// The request is noted under the browser lock, so exactly one of this call and OnAfterCreated
// closes a browser that is still being created.
void CCEF3Handler::CloseBrowser()
{
    DealOSRInputMsg(nullptr, false);
    CefRefPtr<CefBrowser> browser;
    {
        std::lock_guard<std::mutex> guard(m_browserLock);
        m_closeRequested = true;
        browser = m_browser;
    }
    if (!m_closing && browser)
        browser->GetHost()->CloseBrowser(false);
}

void CCEF3Handler::ShowDevTools()
{
}

void CCEF3Handler::CloseDevTools()
{
    if (CefRefPtr<CefBrowser> browser = GetBrowser())
        browser->GetHost()->CloseDevTools();
}

bool CCEF3Handler::SendJSCommand(std::string functionName, std::vector<VARIANT>& args)
{
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser)
        return false;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(functionName);
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    list->SetInt(0, -1);
    for (size_t i = 0; i < args.size(); ++i)
        VariantToListValue(list, (int)i + 1, args[i]);
    browser->SendProcessMessage(PID_RENDERER, message);
    return true;
}

bool CCEF3Handler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                            CefRefPtr<CefProcessMessage> message)
{
    std::string name = message->GetName().ToString();
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(name);
    HandleAsynJsEvent(browser->GetIdentifier(), name, args);
    if (args->GetSize() > 0 && args->GetType(0) == VTYPE_INT && args->GetInt(0) >= 0) {
        reply->GetArgumentList()->SetInt(0, args->GetInt(0));
        browser->SendProcessMessage(PID_RENDERER, reply);
    }
    return true;
}

bool CCEF3Handler::HandleAsynJsEvent(int browserId, const std::string& name, CefRefPtr<CefListValue>& args)
{
    JsDelegateList delegates;
    {
        std::lock_guard<std::mutex> guard(m_delegateLock);
        delegates = m_jsDelegates.async;
    }
    return DispatchAsyncJsCall(delegates, browserId, name, args);
}

void CCEF3Handler::AddASynCPPCallBack(const CCEF3JSDelegateBase& delegate)
{
    std::lock_guard<std::mutex> guard(m_delegateLock);
    AddJsDelegate(m_jsDelegates.async, delegate);
}

void CCEF3Handler::AddDelegate(DelegateListKind kind, const CCEF3BrowserDelegateBase& delegate)
{
    std::lock_guard<std::mutex> guard(m_delegateLock);
    AddBrowserDelegate(m_delegates[kind], delegate);
}

BrowserDelegateList CCEF3Handler::DelegatesOf(DelegateListKind kind)
{
    std::lock_guard<std::mutex> guard(m_delegateLock);
    return m_delegates[kind];
}

void CCEF3Handler::SetBrowserEventCallBack(CCEF3BrowserDelegateBase& delegate)
{
    bool late;
    {
        std::lock_guard<std::mutex> guard(m_delegateLock);
        BrowserDelegateList& list = m_delegates[EventList];
        const size_t listed = list.size();
        AddBrowserDelegate(list, delegate);
        late = m_creationAnnounced && list.size() > listed;
        if (late)
            m_awaitingCreation.push_back(list.back());
    }
    if (late)
        OnUiThreadOrPost([this] { AnnounceCreationToLateDelegates(); });
}

void CCEF3Handler::AnnounceCreationToLateDelegates()
{
    BrowserDelegateList late;
    {
        std::lock_guard<std::mutex> guard(m_delegateLock);
        late.swap(m_awaitingCreation);
    }
    AnnounceCreation(late);
}

void CCEF3Handler::AnnounceCreation(const BrowserDelegateList& late)
{
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser)
        return;
    for (CCEF3BrowserDelegateBase* delegate : late) {
        if (delegate)
            delegate->OnBrowserEvent(BrowserCreated, browser, browser->GetMainFrame(), 0);
    }
}

void CCEF3Handler::SetBrowserEventDetailCallBack(CCEF3BrowserDelegateBase& delegate)
{
    AddDelegate(EventDetailList, delegate);
}

void CCEF3Handler::SetStateLoadChangeCallBack(CCEF3BrowserDelegateBase& delegate)
{
    AddDelegate(LoadStateList, delegate);
}

void CCEF3Handler::SetBrowserDisplayCallBack(CCEF3BrowserDelegateBase& delegate)
{
    AddDelegate(DisplayList, delegate);
}

void CCEF3Handler::SetNewBrowserLinkCallBack(CCEF3BrowserDelegateBase& delegate)
{
    AddDelegate(NewLinkList, delegate);
}

void CCEF3Handler::SetDownloadTaskCallBack(CCEF3BrowserDelegateBase& delegate)
{
    AddDelegate(DownloadList, delegate);
}

bool CCEF3Handler::IsOwnBrowser(CefRefPtr<CefBrowser> browser)
{
    return browser && m_browserId != 0 && browser->GetIdentifier() == m_browserId;
}

void CCEF3Handler::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    bool closeRequested;
    {
        std::lock_guard<std::mutex> guard(m_browserLock);
        if (m_browser)
            return;
        m_browser = browser;
        closeRequested = m_closeRequested;
    }
    m_browserId = browser->GetIdentifier();
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer())
        renderer->SetBrowser(browser);
    // A delegate added from here on is told of the creation on its own (SetBrowserEventCallBack).
    BrowserDelegateList told;
    {
        std::lock_guard<std::mutex> guard(m_delegateLock);
        m_creationAnnounced = true;
        told = m_delegates[EventList];
    }
    NotifyBrowserDelegates(told, [&](CCEF3BrowserDelegateBase& delegate) {
        return delegate.OnBrowserEvent(BrowserCreated, browser, browser->GetMainFrame(), 0);
    });
    if (m_hidden)
        ShowBrowser(false);
    if (closeRequested)
        browser->GetHost()->CloseBrowser(false);
}

bool CCEF3Handler::DoClose(CefRefPtr<CefBrowser> browser)
{
    if (IsOwnBrowser(browser))
        m_closing = true;
    return false;
}

void CCEF3Handler::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    if (!IsOwnBrowser(browser))
        return;
    CefRefPtr<CCEF3Handler> self = this;  // the listener list may hold the last host-side reference
    {
        std::lock_guard<std::mutex> guard(m_browserLock);
        m_browser = nullptr;
    }
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer())
        renderer->SetBrowser(nullptr);
    // The quit window's WM_CLOSE may follow: by then no browser is held here.
    CCEF3Manager::BrowserClosed(this);
    HWND mainWindow = m_mainWindow;
    if (mainWindow && mainWindow != CCEF3Manager::m_hQuitWnd.load())
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
}

CefRefPtr<CCEF3OSRHandler> CCEF3Handler::Renderer()
{
    std::lock_guard<std::mutex> guard(m_viewLock);
    return m_osrHandler;
}

void CCEF3Handler::InitOSRPaintContext(HWND window, RECT view, int fps)
{
    CefRefPtr<CCEF3OSRHandler> renderer;
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        if (!m_osrHandler)
            m_osrHandler = new CCEF3OSRHandler();
        renderer = m_osrHandler;
        m_viewRect = view;
    }
    renderer->SetPaintContext(window, view, fps);
}

Gdiplus::Bitmap* CCEF3Handler::LockOSRBitmap()
{
    CefRefPtr<CCEF3OSRHandler> renderer = Renderer();
    return renderer ? renderer->LockBitmap() : nullptr;
}

void CCEF3Handler::UnLockOSRBitmap()
{
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer())
        renderer->UnlockBitmap();
}

void CCEF3Handler::DealInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer())
        renderer->TranslateInput(window, message, wParam, lParam);
}

bool CCEF3Handler::GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect)
{
    CefRefPtr<CCEF3OSRHandler> renderer = Renderer();
    return renderer && renderer->GetViewRect(browser, rect);
}

void CCEF3Handler::OnPaint(CefRefPtr<CefBrowser> browser, cef_paint_element_type_t type, const RectList& dirtyRects,
                           const void* buffer, int width, int height)
{
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer())
        renderer->OnPaint(browser, type, dirtyRects, buffer, width, height);
}

void CCEF3Handler::OnCursorChange(CefRefPtr<CefBrowser> browser, HCURSOR cursor)
{
    if (CefRefPtr<CCEF3OSRHandler> renderer = Renderer())
        renderer->OnCursorChange(browser, cursor);
}
