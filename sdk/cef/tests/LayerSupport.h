#pragma once
// A started layer with one browser whose client records what reaches it.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "cef_app.h"
#include "cef_client.h"

class RecordingRenderer : public CefApp, public CefRenderProcessHandler {
public:
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

    std::function<void(CefRefPtr<CefProcessMessage>)> onMessage;
    IMPLEMENT_REFCOUNTING(RecordingRenderer);
};

class RecordingClient : public CefClient, public CefLoadHandler, public CefLifeSpanHandler {
public:
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;

    // Loads as "end 200" or "error -302".
    std::vector<std::string> Loads();
    bool WaitForLoads(size_t count);
    bool WaitForClosed();
    CefRefPtr<CefBrowser> Browser();
    // Lets go of the browser (the test keeps what it wants of it).
    void ForgetBrowser();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    CefRefPtr<CefBrowser> m_browser;
    std::vector<std::string> m_loads;
    bool m_closed = false;
    IMPLEMENT_REFCOUNTING(RecordingClient);
};

class LayerSession {
public:
    LayerSession();
    ~LayerSession();

    bool Open(const std::string& url);
    bool Navigate(const std::string& url);
    int BrowserId();

    CefRefPtr<RecordingRenderer> app;
    CefRefPtr<RecordingClient> client;
    // Violations the test provoked on purpose; any other fails the test.
    std::vector<std::string> expectedViolations;
};
