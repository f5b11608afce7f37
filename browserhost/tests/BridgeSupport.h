#pragma once
// A browser-process session for the host library's tests: the layer started with a CCEF3APP, a
// recording host, and a browser client that plays the browser half of the bridge.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>
#include "CEF/CEF3APP.h"
#include "CEF/CEF3Handler.h"
#include "cef_client.h"

// "VT_I4 5", "VT_BSTR abc", "VT_EMPTY", ...
std::string DescribeVariant(const VARIANT& variant);
std::string DescribeVariants(const std::vector<VARIANT>& variants);
// A page address holding the given script inline.
std::string PageWithScript(const std::string& script);
// Whether the layer recorded the event ("console: TEXT" for a page's console output...); the wait
// gives up after 10 s.
bool WasRecorded(const std::string& event);
bool WaitForRecordedEvent(const std::string& event);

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

// The library's own browser client with the host's asynchronous delegate, noting loads and the
// close. Page calls may be held back: the test then hands each to the library's client when it
// wants, which tells the host and answers the page as the library does.
class BridgeClient : public CCEF3Handler {
public:
    explicit BridgeClient(CJSCallbackHandler* host);

    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

    bool WaitForLoads(int count);
    bool WaitForClosed();
    bool IsClosed();
    std::vector<int> LoadStatuses();
    void HoldPageCalls(bool hold);
    bool WaitForHeldPageCalls(size_t count);
    size_t HeldPageCalls();
    // The library's client handles the held call now (again when handed twice).
    void HandHeldPageCall(size_t index);

private:
    struct HeldCall {
        CefRefPtr<CefBrowser> browser;
        CefRefPtr<CefProcessMessage> message;
    };

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_loadStatuses;
    bool m_closed = false;
    bool m_holdPageCalls = false;
    std::vector<HeldCall> m_heldCalls;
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
    std::vector<std::string> MessagesToRenderer();

    CefRefPtr<CCEF3APP> app;
    RecordingJsHandler host;
    ExtensionsProcessHandler processHandler;
    CefRefPtr<BridgeClient> client;
};
