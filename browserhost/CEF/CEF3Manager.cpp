/*
 * Starts and stops the engine for the process, creates browsers and keeps the list of their
 * clients. One manager instance holds the application object, while the client list is static and
 * guarded by one lock. The host sets its handlers first, then runs CEFInit, which also serves the
 * engine's helper processes, and then creates browsers. To quit, CloseAllBrowser asks the listed
 * clients to close, and the removal that empties the list sends WM_CLOSE to the quit window.
 * CEFShutDown comes after that.
 */
#include "CEF3Manager.h"
#include <mutex>
#include "../AnsiText.h"
#include "../CEF3Interface.h"
#include "../CEF3JSDelegate.h"
#include "CEFJSCommandListener.h"
#include "WXRequestContextHandler.h"
#include "cef_logging.h"

namespace {
std::mutex g_listenerLock;

// Sets the client up before the engine sees it: an off-screen browser needs its renderer by the
// time the engine asks for the view. The client must already hold the parent as its main window,
// since DealOSRInputMsg subclasses no other.
CefWindowInfo BrowserWindowInfo(CefRefPtr<CCEF3Handler> client, HWND parent, RECT area, bool windowless, int fps)
{
    CefWindowInfo info;
    if (windowless) {
        client->InitOSRPaintContext(parent, area, fps);
        client->DealOSRInputMsg(parent, true);
        info.SetAsWindowless(parent, true);
    } else {
        client->SetBrowserBoundary(area);
        client->DealOSRInputMsg(parent, false);
        info.SetAsChild(parent, area);
    }
    return info;
}
}

std::atomic<HWND> CCEF3Manager::m_hQuitWnd{nullptr};
CCEFJSCommandListener* CCEF3Manager::m_pListener = nullptr;
CCEF3Manager* CCEF3Manager::s_instance = nullptr;

// C:\App\host.exe gives C:\App\tmp\host: only the last extension is dropped, and a name without a
// dot is kept whole.
std::wstring ProfilePath()
{
    wchar_t module[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    size_t slash = path.find_last_of(L"\\/");
    std::wstring directory = slash == std::wstring::npos ? L"" : path.substr(0, slash);
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return directory + L"\\tmp\\" + name;
}

CCEF3Manager::CCEF3Manager() : m_app(new CCEF3APP())
{
    std::lock_guard<std::mutex> guard(g_listenerLock);
    delete m_pListener;
    m_pListener = new CCEFJSCommandListener();
}

// Only the current instance takes the client list with it: destroying a copy leaves the list
// alone, and so does CEFShutDown, which clears s_instance first and deletes the list itself.
CCEF3Manager::~CCEF3Manager()
{
    std::lock_guard<std::mutex> guard(g_listenerLock);
    if (this == s_instance) {
        delete m_pListener;
        m_pListener = nullptr;
    }
}

CCEF3Manager::CCEF3Manager(const CCEF3Manager& other) : m_app(other.m_app)
{
}

CCEF3Manager& CCEF3Manager::operator=(const CCEF3Manager& other)
{
    m_app = other.m_app;
    return *this;
}

CefRefPtr<CCEF3APP> CCEF3Manager::GetCEFApp()
{
    return m_app;
}

// Swaps in a fresh instance with a new application object and an empty list, so call it before
// setting handlers or registering functions: those stay with the old object.
void CCEF3Manager::CEFPreapare()
{
    delete s_instance;
    s_instance = new CCEF3Manager();
}

void CCEF3Manager::SetProcessHandler(CProcessHandler* handler)
{
    if (!s_instance)
        s_instance = new CCEF3Manager();
    // Null is ignored and keeps the earlier handler, whereas SetJSCallBackHandler stores null and
    // so clears its own.
    if (handler)
        s_instance->m_app->GetHandlerSet()->processHandler = handler;
}

void CCEF3Manager::SetJSCallBackHandler(CJSCallbackHandler* handler)
{
    if (!s_instance)
        s_instance = new CCEF3Manager();
    s_instance->m_app->GetHandlerSet()->jsHandler = handler;
}

int CCEF3Manager::CEFInit(HINSTANCE instance)
{
    if (!s_instance)
        s_instance = new CCEF3Manager();
    CefRefPtr<CCEF3APP> app = s_instance->m_app;
    if (!app)
        return 0;
    CefMainArgs args(instance);
    int exitCode = CefExecuteProcess(args, app.get(), nullptr);
    // Zero or more means this was a helper process whose work is done; the caller is to exit with
    // that code. The -1 at the end marks the browser process, and only the log tells whether
    // CefInitialize succeeded.
    if (exitCode >= 0)
        return exitCode;
    CefSettings settings;
    settings.multi_threaded_message_loop = 1;
    settings.windowless_rendering_enabled = 1;
    settings.persist_session_cookies = 1;
    settings.locale = "zh-CN";
    settings.accept_language_list = "zh-CN,zh";
    settings.cache_path = ProfilePath();
    settings.user_data_path = ProfilePath();
    if (CefInitialize(args, settings, app.get(), nullptr))
        LOG(INFO) << "CefInitiaLize Success";
    else
        LOG(INFO) << "CefInitiaLize Failed";
    return -1;
}

void CCEF3Manager::CEFShutDown()
{
    CCEF3Manager* instance = s_instance;
    // Cleared first, so CreateBrowser now returns null and the destructor leaves the list to this
    // method.
    s_instance = nullptr;
    {
        CCEFJSCommandListener* listener;
        {
            std::lock_guard<std::mutex> guard(g_listenerLock);
            listener = m_pListener;
            m_pListener = nullptr;
        }
        delete listener;  // the clients it releases may run host code: outside the lock
    }
    delete instance;
    CefShutdown();
}

CefRefPtr<CCEF3Handler> CCEF3Manager::CreateBrowser(HWND parent, RECT area, std::string url, bool windowless,
                                                    bool plugins, int fps)
{
    if (!s_instance)
        return nullptr;
    CefRefPtr<CCEF3Handler> client = new CCEF3Handler();
    client->SetMainWindowHandle(parent);
    CefBrowserSettings settings;
    if (!plugins)
        settings.plugins = STATE_DISABLED;
    settings.local_storage = STATE_ENABLED;
    CefWindowInfo info = BrowserWindowInfo(client, parent, area, windowless, fps);
    CefRequestContextSettings contextSettings;
    contextSettings.cache_path = ProfilePath();
    CefRefPtr<CefRequestContext> context =
        CefRequestContext::CreateContext(contextSettings, new WXRequestContextHandler(ProfilePath()));
    // Read once per browser: a handler set later reaches only browsers created after it.
    if (CJSCallbackHandler* host = s_instance->m_app->GetHandlerSet()->jsHandler)
        client->AddASynCPPCallBack(CCEF3JSDelegate<CJSCallbackHandler, CJSCallbackHandler>(host, &CJSCallbackHandler::OnAsyncJsCall));
    // Listed before the request, so that a close of all browsers meanwhile waits for this one.
    {
        std::lock_guard<std::mutex> guard(g_listenerLock);
        if (m_pListener)
            m_pListener->Add(client);
    }
    if (CefBrowserHost::CreateBrowser(info, client.get(), AnsiToUtf16(url), settings, context)) {
        LOG(INFO) << "CreateBrowser Success";
    } else {
        LOG(INFO) << "CreateBrowser Failed";
        RemoveJsCommandListener(client.get());  // no browser will ever close it
    }
    return client;
}

bool CCEF3Manager::CloseAllBrowser(HWND quitWindow)
{
    std::vector<CefRefPtr<CCEF3Handler>> clients;
    {
        std::lock_guard<std::mutex> guard(g_listenerLock);
        if (!m_pListener)
            return false;
        clients = m_pListener->Clients();
    }
    if (clients.empty())
        return false;
    // Set before any close is asked for: the last client may leave the list at once, and its
    // removal reads this handle.
    m_hQuitWnd = quitWindow;
    for (const CefRefPtr<CCEF3Handler>& client : clients)
        client->CloseBrowser();  // one still being created closes once it exists
    return true;
}

void CCEF3Manager::RegisterJsNativeFunc(std::string name, std::string code)
{
    // Without an instance the registration is dropped; unlike the handler setters, this creates
    // none.
    if (s_instance)
        s_instance->m_app->SetJsNativeFunc(name, code);
}

void CCEF3Manager::RegisterAsyJsNativeFunc(std::string name, std::string code)
{
    if (s_instance)
        s_instance->m_app->SetAsyJsNativeFunc(name, code);
}

// The lock is held until the client has posted the command, so the client cannot leave the list
// meanwhile; the client only posts and never takes this lock.
bool CCEF3Manager::SendJsCommand(std::string functionName, std::vector<VARIANT>& args, int browserId)
{
    std::lock_guard<std::mutex> guard(g_listenerLock);
    if (!m_pListener)
        return false;
    CefRefPtr<CCEF3Handler> client = m_pListener->FindByBrowserId(browserId);
    return client && client->SendJSCommand(functionName, args);
}

// Only the removal that empties the list closes the quit window: it gets exactly one WM_CLOSE.
void CCEF3Manager::RemoveJsCommandListener(CCEF3Handler* client)
{
    CefRefPtr<CCEF3Handler> removed;  // released after the lock
    bool emptied;
    {
        std::lock_guard<std::mutex> guard(g_listenerLock);
        if (!m_pListener)
            return;
        // With two clients listed, the first removal leaves 1 and the second 0, which counts as
        // emptied. Removing a client that is no longer listed leaves removed null and posts
        // nothing.
        emptied = m_pListener->Erase(client, removed) == 0 && removed;
    }
    // Null until CloseAllBrowser has set it: a last browser that closes before then ends nothing.
    HWND quitWindow = m_hQuitWnd;
    if (emptied && quitWindow)
        PostMessageW(quitWindow, WM_CLOSE, 0, 0);
}

void CCEF3Manager::BrowserClosed(CCEF3Handler* client)
{
    RemoveJsCommandListener(client);
}
