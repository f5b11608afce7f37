#pragma once
// The console's answer to page calls: synchronous calls get a fixed text, asynchronous calls go to
// the main window as WM_MAIN_JS_CALL with a heap copy of their arguments. The copies waiting for the
// main thread are bounded: a page calling faster than the main thread takes its calls (a page
// calling in a loop, or the thread held up) has the calls past the bound refused and logged.
#include <atomic>
#include <cstddef>

#include "CEF3Interface.h"

// The text a synchronous call returns, whatever it passed.
extern const char kSyncCallAnswer[];
// The calls waiting for the main thread: as many as Windows lets wait in a thread's queue at all,
// and far more bytes than pages' calls hold, small beside what a flood would take.
constexpr size_t kMaxWaitingPageCalls = 10000;
constexpr size_t kMaxWaitingPageCallBytes = 8 * 1024 * 1024;

class CLumoJSEvent : public CJSCallbackHandler {
public:
    // Stored by the entry point once the main window exists; null before (and in renderers).
    void SetMainWindow(HWND window) { m_mainWindow = window; }

    bool OnSyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args,
                      VARIANT* result) override;
    bool OnAsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args) override;
    bool OnBeforeJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                          std::vector<VARIANT>& extraArgs) override;
    void OnAfterJsInvoke(int browserId, const std::string& messageName, const std::string& functionName,
                         VARIANT* result) override;

private:
    // Written on the main thread, read on the engine's UI thread.
    std::atomic<HWND> m_mainWindow{nullptr};
};
