#pragma once
// The library used only through KQCEF2.dll's exports, started as the console starts it, with a
// recording host and windows on the test's thread (the test pumps their messages).
#include <windows.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "CEF/CEF3Manager.h"
#include "CEF3BrowserDelegate.h"
#include "CEF3Interface.h"

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
void PumpFor(int milliseconds);
// A top-level window on this thread whose procedure is the given one.
HWND CreateTestWindow(WNDPROC procedure = DefWindowProcW);
// A page with the title, and a page that tells the layer its address was reached.
std::string TitledPage(const std::string& title);
bool HasEvent(const std::string& event);
size_t CountEvents(const std::string& event);

// Holds the engine's UI thread in a task from construction until Release (at most 10 s), so that
// what the test asks of it meanwhile runs afterwards, in order.
class UiThreadHold {
public:
    UiThreadHold();
    ~UiThreadHold();
    UiThreadHold(const UiThreadHold&) = delete;
    UiThreadHold& operator=(const UiThreadHold&) = delete;
    // The task runs on the UI thread now.
    bool Held() const { return m_held; }
    void Release();

private:
    std::shared_ptr<void> m_release;  // shared with the task, which may outlive this object
    bool m_held = false;
};

// Records asynchronous page calls.
class RecordingHost : public CJSCallbackHandler {
public:
    bool OnSyncJsCall(int, const std::string&, std::vector<VARIANT>& args, VARIANT*) override;
    bool OnAsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args) override;
    bool OnBeforeJsInvoke(int, const std::string&, const std::string&, std::vector<VARIANT>&) override { return true; }
    void OnAfterJsInvoke(int, const std::string&, const std::string&, VARIANT*) override {}
};

// A browser-event receiver as the console binds one: "created 0", "start 0", "end 200", "error -105".
class EventRecorder {
public:
    bool OnBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int value);
    std::vector<std::string> Events();
    size_t Count(const std::string& event);
    // Registers a delegate bound to this recorder with the client.
    void Listen(CefRefPtr<CCEF3Handler> client);

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

// Counts the WM_CLOSE messages it gets and how many of the watched clients still had a browser.
class QuitWindow {
public:
    QuitWindow();
    ~QuitWindow();
    HWND Handle() const { return m_window; }
    std::vector<int> ClosesWithOpenBrowsers() const { return m_closes; }
    std::vector<CefRefPtr<CCEF3Handler>> watched;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_window;
    std::vector<int> m_closes;
};

// The layer started through CCEF3Manager::CEFInit; the end closes what is open, shuts down and
// checks that the layer recorded no violation besides the expected ones.
class HostSession {
public:
    HostSession();
    ~HostSession();
    // CCEF3Manager::CreateBrowser; the session closes what it made at its end.
    CefRefPtr<CCEF3Handler> Create(HWND parent, RECT area, const std::string& url, bool windowless = false,
                                   bool plugins = true, int fps = 0);
    // Waits until the client's browser exists.
    bool WaitForBrowser(CefRefPtr<CCEF3Handler> client);
    bool WaitForAllClosed();

    std::vector<CefRefPtr<CCEF3Handler>> clients;

    RecordingHost host;
    int initResult = 0;
    std::vector<std::string> expectedViolations;
};
