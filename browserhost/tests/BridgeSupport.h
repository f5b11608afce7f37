#pragma once
// A browser-process session for the host library's tests: the layer started with a CCEF3APP, a
// recording host, and a browser client that plays the browser half of the bridge.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>
#include "CEF/CEF3APP.h"
#include "JsDelegateLists.h"
#include "cef_client.h"

// "VT_I4 5", "VT_BSTR abc", "VT_EMPTY", ...
std::string DescribeVariant(const VARIANT& variant);
std::string DescribeVariants(const std::vector<VARIANT>& variants);
// A page address holding the given script inline.
std::string PageWithScript(const std::string& script);

// Records every call; answers synchronous calls with a copy of syncResult.
class RecordingJsHandler : public CJSCallbackHandler {
public:
    RecordingJsHandler();
    ~RecordingJsHandler();

    bool OnSyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args, VARIANT* result) override;
    bool OnAsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args) override;
    bool OnBeforeJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                          std::vector<VARIANT>& extraArgs) override;
    void OnAfterJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                         VARIANT* result) override;

    std::vector<std::string> Calls();
    // Waits until at least count calls were recorded.
    bool WaitForCalls(size_t count);

    VARIANT syncResult;
    std::vector<VARIANT> extraArgs;  // appended by every before-invoke call

private:
    void Record(const std::string& call);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
};

// Registers the host's two extensions as the console does.
class ExtensionsProcessHandler : public CProcessHandler {
public:
    explicit ExtensionsProcessHandler(CCEF3APP* app) : m_app(app) {}
    void OnWebKitInitialized() override;
    void OnContextInitialized() override;

    int contextInitialized = 0;

private:
    CCEF3APP* m_app;
};

// The browser half of the bridge: asynchronous page calls reach the host's OnAsyncJsCall, and a call
// that waits gets a reply of its own name with its id, at once or when the test releases it.
class BridgeClient : public CefClient, public CefLoadHandler, public CefLifeSpanHandler {
public:
    explicit BridgeClient(CJSCallbackHandler* host);

    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

    CefRefPtr<CefBrowser> Browser();
    bool WaitForLoads(int count);
    bool WaitForClosed();
    bool IsClosed();
    std::vector<int> LoadStatuses();
    // Replies are kept instead of sent; the test sends them with SendHeldReply.
    void HoldReplies(bool hold);
    bool WaitForHeldReplies(size_t count);
    void SendHeldReply(size_t index);

private:
    JsDelegateLists m_delegates;
    std::mutex m_lock;
    std::condition_variable m_changed;
    CefRefPtr<CefBrowser> m_browser;
    std::vector<int> m_loadStatuses;
    bool m_closed = false;
    bool m_holdReplies = false;
    std::vector<CefRefPtr<CefProcessMessage>> m_heldReplies;
    IMPLEMENT_REFCOUNTING(BridgeClient);
};

// The layer started with an application object and the recording host; stopped at the end. Every
// test ends by checking that the layer recorded no violation.
class BridgeSession {
public:
    // Extensions are the console's two unless withExtensions is false; no host handler when hostless.
    explicit BridgeSession(bool withJsHandler = true, bool withExtensions = true);
    ~BridgeSession();

    bool OpenPage(const std::string& url);
    bool Navigate(const std::string& url);
    std::string Eval(const std::string& code);
    bool WaitForEval(const std::string& code, const std::string& expected);
    int BrowserId();
    std::vector<std::string> MessagesToBrowser();

    CefRefPtr<CCEF3APP> app;
    RecordingJsHandler host;
    ExtensionsProcessHandler processHandler;
    CefRefPtr<BridgeClient> client;
};
