#include "Browser.h"
#include <windowsx.h>
#include <atomic>
#include "PageFetch.h"
#include "PageTraffic.h"
#include "Records.h"
#include "SubFrames.h"
#include "Text.h"
#include "Values.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {

std::mutex g_registryLock;
std::map<int, CefRefPtr<BrowserCore>> g_browsers;
CefRefPtr<CefApp> g_app;
std::atomic<int> g_nextBrowserId{1};
std::atomic<int> g_liveBrowsers{0};
std::atomic<bool> g_failCreation{false};
std::atomic<int> g_creationDelayMs{0};
std::vector<CefTestBrowserRequest> g_requests;  // under g_registryLock
const wchar_t kBrowserWindowClass[] = L"CefBrowserWindow";

void PostTo(CefThreadId thread, std::function<void()> closure)
{
    CefPostTask(thread, CefCreateClosureTask(std::move(closure)));
}

CefRefPtr<CefRenderProcessHandler> RenderHandler()
{
    CefRefPtr<CefApp> app = RunningApp();
    return app ? app->GetRenderProcessHandler() : nullptr;
}

void RecordBrowserRequest(const CefWindowInfo& windowInfo, const CefBrowserSettings& settings, const CefString& url,
                          CefRefPtr<CefRequestContext> context)
{
    CefTestBrowserRequest request;
    request.windowInfo = windowInfo;
    request.settings = settings;
    request.url = url.ToWString();
    request.hasRequestContext = context.get() != nullptr;
    if (context)
        request.contextSettings = RequestContextSettings(context);
    std::lock_guard<std::mutex> guard(g_registryLock);
    g_requests.push_back(request);
}

class RequestImpl : public CefRequest {
public:
    RequestImpl(const std::wstring& url, const std::wstring& referrer) : m_url(url), m_referrer(referrer) {}
    CefString GetURL() override { return m_url; }
    CefString GetReferrerURL() override { return m_referrer; }

private:
    std::wstring m_url;
    std::wstring m_referrer;
    IMPLEMENT_REFCOUNTING(RequestImpl);
};

}

CefRefPtr<CefRequest> CreateRequest(const std::wstring& url, const std::wstring& referrer)
{
    return new RequestImpl(url, referrer);
}

namespace {
// A frame or host kept after its browser was released keeps the browser's core: once the browser
// has closed it is no longer valid and reaches nothing.
class FrameImpl : public CefFrame {
public:
    FrameImpl(BrowserCore* core, bool rendererSide) : m_core(core), m_rendererSide(rendererSide) {}

    bool IsValid() override { return !m_core->IsClosed(); }
    bool IsMain() override { return true; }
    bool IsFocused() override { return true; }
    CefString GetName() override { return CefString(); }
    int64_t GetIdentifier() override { return m_core->Id(); }
    CefString GetURL() override { return m_core->Url(); }
    CefRefPtr<CefBrowser> GetBrowser() override
    {
        return m_rendererSide ? m_core->RendererSide() : m_core->BrowserSide();
    }
    void LoadURL(const CefString& url) override { m_core->Navigate(url.ToWString()); }
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int) override
    {
        m_core->ExecuteJavaScript(code.ToWString(), scriptUrl.empty() ? "script" : scriptUrl.ToString());
    }
    CefRefPtr<CefV8Context> GetV8Context() override
    {
        if (!m_rendererSide) {
            RecordViolation("CefFrame::GetV8Context called on the browser side");
            return nullptr;
        }
        if (!RequireThread(TID_RENDERER, "CefFrame::GetV8Context"))
            return nullptr;
        return m_core->FrameContext().get();
    }

private:
    CefRefPtr<BrowserCore> m_core;
    bool m_rendererSide;
    IMPLEMENT_REFCOUNTING(FrameImpl);
};

class BrowserHostImpl : public CefBrowserHost {
public:
    explicit BrowserHostImpl(BrowserCore* core) : m_core(core) {}

    CefRefPtr<CefBrowser> GetBrowser() override { return m_core->BrowserSide(); }
    // Closing a closed browser is ignored, as the engine does.
    void CloseBrowser(bool forceClose) override
    {
        if (!m_core->IsClosed())
            RecordHostCall(forceClose ? "CloseBrowser true" : "CloseBrowser false");
        m_core->Close(forceClose);
    }
    void SetFocus(bool focus) override
    {
        HWND window = m_core->Window();
        if (!RequireThread(TID_UI, "CefBrowserHost::SetFocus"))
            return;
        RecordHostCall(focus ? "SetFocus true" : "SetFocus false");
        if (focus && window)
            ::SetFocus(window);
    }
    HWND GetWindowHandle() override { return m_core->Window(); }
    CefRefPtr<CefClient> GetClient() override { return m_core->Client(); }
    CefRefPtr<CefRequestContext> GetRequestContext() override { return m_core->RequestContext(); }
    void WasResized() override
    {
        if (!RequireThread(TID_UI, "CefBrowserHost::WasResized"))
            return;
        RecordHostCall("WasResized");
        if (m_core->Offscreen())
            m_core->Repaint(true);
    }
    void SendKeyEvent(const CefKeyEvent& event) override
    {
        if (!Offscreen("SendKeyEvent"))
            return;
        RecordHostCall("SendKeyEvent type " + std::to_string(event.type) + " code " +
                       std::to_string(event.windows_key_code) + " modifiers " + std::to_string(event.modifiers) +
                       (event.is_system_key ? " system" : ""));
        if (event.type == KEYEVENT_RAWKEYDOWN) {
            m_core->Offscreen()->ColourForKey(event.windows_key_code);
            m_core->Repaint(true);
        }
    }
    void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                             int clickCount) override
    {
        if (!Offscreen("SendMouseClickEvent"))
            return;
        RecordHostCall("SendMouseClickEvent " + Point(event) + " button " + std::to_string(type) +
                       (mouseUp ? " up" : " down") + " count " + std::to_string(clickCount));
        if (!mouseUp)
            m_core->Repaint(false, m_core->Offscreen()->AddClickMark(event.x, event.y));
    }
    void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override
    {
        if (!Offscreen("SendMouseMoveEvent"))
            return;
        RecordHostCall("SendMouseMoveEvent " + Point(event) + (mouseLeave ? " leave" : ""));
        CefRefPtr<BrowserCore> core = m_core;
        CefPostTask(TID_UI, CefCreateClosureTask([core] {
            if (!core->IsClosed())
                core->Offscreen()->MouseMoved(core->BrowserSide(), core->Client());
        }));
    }
    void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) override
    {
        if (Offscreen("SendMouseWheelEvent"))
            RecordHostCall("SendMouseWheelEvent " + Point(event) + " delta " + std::to_string(deltaX) + "," +
                           std::to_string(deltaY));
    }
    void SendFocusEvent(bool setFocus) override
    {
        if (Offscreen("SendFocusEvent"))
            RecordHostCall(setFocus ? "SendFocusEvent true" : "SendFocusEvent false");
    }
    void WasHidden(bool hidden) override
    {
        if (RequireThread(TID_UI, "CefBrowserHost::WasHidden"))
            RecordHostCall(hidden ? "WasHidden true" : "WasHidden false");
    }
    // The parent window's own thread reports its moves: allowed on any thread.
    void NotifyMoveOrResizeStarted() override { RecordHostCall("NotifyMoveOrResizeStarted"); }
    void CloseDevTools() override {}

private:
    static std::string Point(const CefMouseEvent& event)
    {
        return std::to_string(event.x) + "," + std::to_string(event.y) + " modifiers " +
               std::to_string(event.modifiers);
    }
    bool Offscreen(const char* call)
    {
        if (m_core->Offscreen())
            return true;
        RecordViolation(std::string("CefBrowserHost::") + call + " on a windowed browser");
        return false;
    }
    void RecordHostCall(const std::string& call)
    {
        if (m_core->IsClosed())
            RecordViolation("CefBrowserHost::" + call + " on closed browser " + std::to_string(m_core->Id()));
        else
            RecordEvent("host " + std::to_string(m_core->Id()) + ": " + call);
    }

    CefRefPtr<BrowserCore> m_core;
    IMPLEMENT_REFCOUNTING(BrowserHostImpl);
};

// The browser as one side sees it. It keeps the core, which keeps it until the browser closes.
class BrowserImpl : public CefBrowser {
public:
    BrowserImpl(BrowserCore* core, bool rendererSide)
        : m_core(core), m_rendererSide(rendererSide), m_frame(new FrameImpl(core, rendererSide)),
          m_host(rendererSide ? nullptr : new BrowserHostImpl(core))
    {
    }

    CefRefPtr<CefBrowserHost> GetHost() override
    {
        if (m_rendererSide)
            RecordViolation("CefBrowser::GetHost called on the renderer side");
        return m_host;
    }
    int GetIdentifier() override { return m_core->Id(); }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == m_core->Id(); }
    bool IsPopup() override { return false; }
    bool HasDocument() override { return !m_core->Url().empty(); }
    bool IsLoading() override { return m_core->IsLoading(); }
    bool CanGoBack() override { return m_core->CanGoBack(); }
    bool CanGoForward() override { return m_core->CanGoForward(); }
    void GoBack() override { m_core->GoInHistory(-1); }
    void GoForward() override { m_core->GoInHistory(1); }
    void Reload() override { m_core->Reload(); }
    void StopLoad() override { m_core->StopLoad(); }
    CefRefPtr<CefFrame> GetMainFrame() override { return m_frame; }
    CefRefPtr<CefFrame> GetFocusedFrame() override { return m_frame; }
    bool SendProcessMessage(CefProcessId targetProcess, CefRefPtr<CefProcessMessage> message) override
    {
        if (!message)
            return false;
        if ((targetProcess == PID_RENDERER) == m_rendererSide) {
            RecordViolation("process message " + message->GetName().ToString() + " sent to its own side");
            return false;
        }
        return m_rendererSide ? m_core->SendToBrowser(message) : m_core->SendToRenderer(message);
    }

private:
    CefRefPtr<BrowserCore> m_core;
    bool m_rendererSide;
    CefRefPtr<CefFrame> m_frame;
    CefRefPtr<CefBrowserHost> m_host;
    IMPLEMENT_REFCOUNTING(BrowserImpl);
};

// A windowed browser's window shows its page; a click acts on the block under it, the wheel scrolls.
LRESULT CALLBACK BrowserWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* core = reinterpret_cast<BrowserCore*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PageView* view = core ? core->View() : nullptr;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (view)
            view->Paint(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (view)
            view->Paint(window, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_LBUTTONUP:
        if (view) {
            std::shared_ptr<PageContent> page = view->Page();
            core->ActivateBlock(page, view->BlockAt(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (view && view->Scroll(window, GET_WHEEL_DELTA_WPARAM(wParam))) {
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        break;
    case WM_DESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (core)
            core->OnWindowDestroyed();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateBrowserWindow(const CefWindowInfo& info, BrowserCore* core)
{
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = BrowserWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = kBrowserWindowClass;
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(info.ex_style, kBrowserWindowClass, info.window_name.c_str(), info.style, info.x,
                                  info.y, info.width, info.height, info.parent_window, info.menu,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(core));
    return window;
}
}

struct BrowserCore::Navigation {
    int id = 0;
    std::wstring url;
    FetchCancel fetches;  // the page's and its sub-frames' fetches
    std::shared_ptr<PageScripts> scripts = std::make_shared<PageScripts>();
    PageDocument document;
    std::wstring title;
    std::shared_ptr<PageContent> page;
};

CefRefPtr<CefApp> RunningApp()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return g_app;
}

void SetRunningApp(CefRefPtr<CefApp> app)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    g_app = app;
}

CefRefPtr<BrowserCore> FindBrowser(int id)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    auto it = g_browsers.find(id);
    return it == g_browsers.end() ? nullptr : it->second;
}

size_t OpenBrowserCount()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return g_browsers.size();
}

void ReleaseAllPageContexts()
{
    std::map<int, CefRefPtr<BrowserCore>> browsers;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        browsers = g_browsers;
    }
    for (auto& entry : browsers)
        entry.second->ReleasePageContext();
}

BrowserCore::BrowserCore(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                         CefRefPtr<CefRequestContext> context)
    : m_id(g_nextBrowserId++), m_windowInfo(windowInfo), m_client(client), m_requestContext(context)
{
    ++g_liveBrowsers;
    if (windowInfo.windowless_rendering_enabled)
        m_offscreen.reset(new OffscreenView());
    else
        m_view.reset(new PageView());
    m_browserSide = new BrowserImpl(this, false);
    m_rendererSide = new BrowserImpl(this, true);
}

BrowserCore::~BrowserCore()
{
    --g_liveBrowsers;
}

int CefTestLiveBrowsers()
{
    return g_liveBrowsers;
}

CefRefPtr<CefBrowser> BrowserCore::BrowserSide()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_browserSide;
}

CefRefPtr<CefBrowser> BrowserCore::RendererSide()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rendererSide;
}

CefRefPtr<CefFrame> BrowserCore::MainFrame(bool rendererSide)
{
    CefRefPtr<CefBrowser> side = rendererSide ? RendererSide() : BrowserSide();
    return side ? side->GetMainFrame() : nullptr;
}

HWND BrowserCore::Window()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_window;
}

bool BrowserCore::IsClosed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}

bool BrowserCore::IsLoading()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loading;
}

bool BrowserCore::CanGoBack()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_historyIndex > 0;
}

bool BrowserCore::CanGoForward()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_historyIndex + 1 < (int)m_history.size();
}

std::wstring BrowserCore::Url()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_url;
}

std::shared_ptr<PageContent> BrowserCore::Page()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_page;
}

void BrowserCore::CreateOnUiThread(const std::wstring& url)
{
    bool parentGone = false;
    if (!m_windowInfo.windowless_rendering_enabled && m_windowInfo.parent_window) {
        HWND window = CreateBrowserWindow(m_windowInfo, this);
        parentGone = !window && !IsWindow(m_windowInfo.parent_window);
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = window;
    }
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        g_browsers[m_id] = this;
    }
    CefRefPtr<CefBrowser> rendererSide = RendererSide();
    PostTo(TID_RENDERER, [rendererSide] {
        if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
            handler->OnBrowserCreated(rendererSide);
    });
    if (CefRefPtr<CefLifeSpanHandler> lifeSpan = m_client->GetLifeSpanHandler())
        lifeSpan->OnAfterCreated(BrowserSide());
    if (parentGone) {
        // Its window would have gone with the parent: the browser closes as it would then.
        FinishClose();
        return;
    }
    if (m_offscreen)
        m_offscreen->PaintAll(BrowserSide(), m_client);
    StartNavigation(url, true);
}

void BrowserCore::Navigate(const std::wstring& url)
{
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self, url] { self->StartNavigation(url, true); });
}

void BrowserCore::GoInHistory(int step)
{
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self, step] {
        std::wstring url;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            int index = self->m_historyIndex + step;
            if (index < 0 || index >= (int)self->m_history.size())
                return;
            self->m_historyIndex = index;
            url = self->m_history[index];
        }
        self->StartNavigation(url, false);
    });
}

void BrowserCore::Reload()
{
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self] { self->StartNavigation(self->Url(), false); });
}

void BrowserCore::StopLoad()
{
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self] {
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            if (!self->m_loading)
                return;
            ++self->m_navigationId;  // the navigation under way is dropped
            CancelFetches(self->m_pageFetches);
        }
        self->NotifyLoadingState(false);
    });
}

void BrowserCore::StartNavigation(const std::wstring& url, bool addToHistory)
{
    if (IsClosed())
        return;  // a closed browser navigates nowhere and asks nobody
    if (CefRefPtr<CefRequestHandler> requests = m_client->GetRequestHandler()) {
        if (requests->OnBeforeBrowse(BrowserSide(), MainFrame(false), CreateRequest(url, Url()), false))
            return;
    }
    auto navigation = std::make_shared<Navigation>();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed)
            return;
        navigation->id = ++m_navigationId;
        navigation->url = url;
        CancelFetches(m_pageFetches);  // the page is left: what it still fetches is not wanted
        m_pageFetches = navigation->fetches = NewFetchCancel();
        m_url = url;
        if (addToHistory) {
            m_history.resize(m_historyIndex + 1);
            m_history.push_back(url);
            m_historyIndex = (int)m_history.size() - 1;
        }
    }
    NotifyLoadingState(true);
    CefRefPtr<CefBrowser> browser = BrowserSide();
    CefRefPtr<CefFrame> frame = MainFrame(false);
    if (CefRefPtr<CefDisplayHandler> display = m_client->GetDisplayHandler())
        display->OnAddressChange(browser, frame, url);
    if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler())
        load->OnLoadStart(browser, frame);
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_IO, [self, navigation] {
        navigation->document =
            FetchDocument(navigation->url, CookieManagerFor(self->RequestContext()), navigation->fetches);
        navigation->title = DocumentTitle(navigation->document.body);
        if (navigation->title.empty())
            navigation->title = navigation->url;
        navigation->page = self->ReadPage(navigation->document, navigation->url, navigation->title);
        self->CommitPage(navigation);
    });
}

// TID_IO: the navigation's document arrived. The page shown so far is left (what of it still runs
// ends), and code sent from now on is for this page: its building is posted under the lock, so
// that such code reaches the renderer after it.
void BrowserCore::CommitPage(std::shared_ptr<Navigation> navigation)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed || m_navigationId != navigation->id)
        return;
    if (m_committedPage)
        m_committedPage->Leave();
    m_committedPage = navigation->scripts;
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_RENDERER, [self, navigation] { self->BuildPage(navigation); });
}

std::shared_ptr<PageScripts> BrowserCore::CommittedPage()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_committedPage;
}

bool BrowserCore::IsCurrent(int navigationId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_closed && m_navigationId == navigationId;
}

void BrowserCore::BuildPage(std::shared_ptr<Navigation> navigation)
{
    if (!IsCurrent(navigation->id))
        return;
    ReleasePageContext();
    CefRefPtr<CefBrowser> browser = RendererSide();
    CefRefPtr<CefFrame> frame = MainFrame(true);
    m_pageContext = new V8ContextImpl(browser, frame, navigation->scripts);
    m_pageContext->InitializePage(navigation->url, navigation->page);
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnContextCreated(browser, frame, m_pageContext.get());
    if (navigation->document.errorCode == 0)
        RunInlineScripts(*navigation);
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self, navigation] { self->FinishNavigation(navigation); });
}

// One after another while the page is still shown; none after one that the engine ended, so that a
// page holds the renderer thread for one budget however many endless scripts it has.
void BrowserCore::RunInlineScripts(const Navigation& navigation)
{
    CefRefPtr<V8ContextImpl> context = m_pageContext;
    int index = 0;
    for (const std::wstring& script : InlineScripts(navigation.document.body)) {
        if (!IsCurrent(navigation.id) || !context->RunPageScript(script, "inline script " + std::to_string(++index)))
            return;
    }
}

void BrowserCore::FinishNavigation(std::shared_ptr<Navigation> navigation)
{
    if (!IsCurrent(navigation->id))
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_page = navigation->page;
    }
    if (m_view)
        m_view->Show(navigation->page);
    CefRefPtr<CefBrowser> browser = BrowserSide();
    CefRefPtr<CefFrame> frame = MainFrame(false);
    const PageDocument& document = navigation->document;
    if (document.errorCode == 0) {
        if (CefRefPtr<CefDisplayHandler> display = m_client->GetDisplayHandler())
            display->OnTitleChange(browser, navigation->title);
        if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler())
            load->OnLoadEnd(browser, frame, document.httpStatus);
        LoadSubFrames(this, navigation->id, navigation->fetches, navigation->url, document.body);
    } else if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler()) {
        load->OnLoadError(browser, frame, (cef_errorcode_t)document.errorCode, document.errorText, navigation->url);
    }
    NotifyLoadingState(false);
    if (HWND window = Window())
        InvalidateRect(window, nullptr, TRUE);
    if (m_offscreen)
        m_offscreen->PaintAll(browser, m_client);
}

void BrowserCore::Repaint(bool whole, CefRect area)
{
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self, whole, area] {
        if (self->IsClosed())
            return;
        if (whole)
            self->m_offscreen->PaintAll(self->BrowserSide(), self->m_client);
        else
            self->m_offscreen->PaintArea(self->BrowserSide(), self->m_client, area);
    });
}

void BrowserCore::NotifyLoadingState(bool loading)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_loading = loading;
    }
    if (CefRefPtr<CefLoadHandler> load = m_client->GetLoadHandler())
        load->OnLoadingStateChange(BrowserSide(), loading, CanGoBack(), CanGoForward());
}

void BrowserCore::Close(bool force)
{
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self, force] {
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            if (self->m_closed)
                return;
        }
        HWND window = self->Window();
        CefRefPtr<CefLifeSpanHandler> lifeSpan = self->m_client->GetLifeSpanHandler();
        bool clientCloses = lifeSpan && lifeSpan->DoClose(self->BrowserSide());
        if (force || !window) {
            self->FinishClose();  // nothing to hand the close to: it ends here whatever DoClose said
            return;
        }
        if (clientCloses)
            return;  // the client closes the top-level window itself
        PostMessageW(GetAncestor(window, GA_ROOT), WM_CLOSE, 0, 0);
    });
}

void BrowserCore::OnWindowDestroyed()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = nullptr;
    }
    if (CefCurrentlyOn(TID_UI)) {
        FinishClose();
        return;
    }
    CefRefPtr<BrowserCore> self = this;
    PostTo(TID_UI, [self] { self->FinishClose(); });
}

void BrowserCore::FinishClose()
{
    HWND window;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed)
            return;
        m_closed = true;
        ++m_navigationId;
        CancelFetches(m_pageFetches);
        if (m_committedPage)
            m_committedPage->Leave();
        window = m_window;
        m_window = nullptr;
    }
    if (window) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    CefRefPtr<BrowserCore> self = this;  // the registry may hold the last reference
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        g_browsers.erase(m_id);
    }
    if (CefRefPtr<CefLifeSpanHandler> lifeSpan = m_client->GetLifeSpanHandler())
        lifeSpan->OnBeforeClose(BrowserSide());
    PostTo(TID_RENDERER, [self] {
        self->ReleasePageContext();
        if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
            handler->OnBrowserDestroyed(self->RendererSide());
        // Each side keeps the core; the core lets go of them so that the last holder frees all.
        CefRefPtr<CefBrowser> browserSide, rendererSide;
        std::lock_guard<std::mutex> guard(self->m_lock);
        browserSide.swap(self->m_browserSide);
        rendererSide.swap(self->m_rendererSide);
    });
}

bool BrowserCore::SendToRenderer(CefRefPtr<CefProcessMessage> message)
{
    std::string name = message->GetName().ToString();
    if (IsClosed()) {
        RecordViolation("process message " + name + " sent to closed browser " + std::to_string(m_id));
        return false;
    }
    TrafficPlace place = TakeTrafficPlace(TrafficDirection::ToRenderer, MessageBytes(message), "process message " + name);
    if (!place)
        return false;
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    RecordEvent("message to renderer: " + name + " " + DescribeList(copy->GetArgumentList()));
    CefRefPtr<BrowserCore> self = this;
    std::shared_ptr<PageScripts> page = CommittedPage();
    return CefPostTask(TID_RENDERER, CefCreateClosureTask([self, copy, page, place] {
        CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
        self->m_delivering = true;
        self->m_deliveredFor = page;
        bool handled = !self->IsClosed() && handler &&
                       handler->OnProcessMessageReceived(self->RendererSide(), PID_BROWSER, copy);
        self->m_delivering = false;
        self->m_deliveredFor = nullptr;
        if (!handled)
            RecordEvent("message not handled by the renderer: " + copy->GetName().ToString());
    }));
}

bool BrowserCore::SendToBrowser(CefRefPtr<CefProcessMessage> message)
{
    std::string name = message->GetName().ToString();
    if (!RequireThread(TID_RENDERER, "CefBrowser::SendProcessMessage on the renderer side"))
        return false;
    if (IsClosed()) {
        RecordViolation("process message " + name + " sent from closed browser " + std::to_string(m_id));
        return false;
    }
    TrafficPlace place = TakeTrafficPlace(TrafficDirection::ToBrowser, MessageBytes(message), "process message " + name);
    if (!place)
        return false;
    CefRefPtr<CefProcessMessage> copy = message->Copy();
    RecordEvent("message to browser: " + name + " " + DescribeList(copy->GetArgumentList()));
    CefRefPtr<BrowserCore> self = this;
    return CefPostTask(TID_UI, CefCreateClosureTask([self, copy, place] {
        if (self->IsClosed() || !self->m_client->OnProcessMessageReceived(self->BrowserSide(), PID_RENDERER, copy))
            RecordEvent("message not handled by the browser: " + copy->GetName().ToString());
    }));
}

CefRefPtr<V8ContextImpl> BrowserCore::PageContext()
{
    return m_pageContext;
}

CefRefPtr<V8ContextImpl> BrowserCore::FrameContext()
{
    if (m_delivering && (!m_pageContext || m_pageContext->Scripts() != m_deliveredFor))
        return nullptr;
    return m_pageContext;
}

void BrowserCore::ExecuteJavaScript(const std::wstring& code, const std::string& sourceName)
{
    TrafficPlace place = TakeTrafficPlace(TrafficDirection::ToRenderer, code.size() * sizeof(wchar_t), "script");
    if (!place)
        return;
    CefRefPtr<BrowserCore> self = this;
    std::shared_ptr<PageScripts> page = CommittedPage();
    PostTo(TID_RENDERER, [self, page, code, sourceName, place] { self->ExecuteInPage(page, code, sourceName); });
}

void BrowserCore::ExecuteInPage(const std::shared_ptr<PageScripts>& page, const std::wstring& code,
                                const std::string& sourceName)
{
    if (m_pageContext && m_pageContext->Scripts() == page && !IsClosed())
        m_pageContext->RunPageScript(code, sourceName);
}

void BrowserCore::ReleasePageContext()
{
    CefRefPtr<V8ContextImpl> context = m_pageContext;
    if (!context)
        return;
    m_pageContext = nullptr;
    if (CefRefPtr<CefRenderProcessHandler> handler = RenderHandler())
        handler->OnContextReleased(RendererSide(), MainFrame(true), context.get());
    context->Detach();
}

void CefTestFailBrowserCreation(bool fail)
{
    g_failCreation = fail;
}

void CefTestSetCreationDelay(int delayMs)
{
    g_creationDelayMs = delayMs;
}

std::vector<CefTestBrowserRequest> CefTestBrowserRequests()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return g_requests;
}

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings& settings, CefRefPtr<CefRequestContext> requestContext)
{
    RecordBrowserRequest(windowInfo, settings, url, requestContext);
    if (!RunningApp() || !client) {
        RecordViolation(client ? "CefBrowserHost::CreateBrowser before CefInitialize"
                               : "CefBrowserHost::CreateBrowser without a client");
        return false;
    }
    if (g_failCreation)
        return false;
    CefRefPtr<BrowserCore> core = new BrowserCore(windowInfo, client, requestContext);
    std::wstring address = url.ToWString();
    return CefPostDelayedTask(TID_UI, CefCreateClosureTask([core, address] { core->CreateOnUiThread(address); }),
                              g_creationDelayMs);
}
