/*
 * Runs the browser layer inside the test program and turns what passes between page and host into
 * text that tests can compare. A BridgeSession starts the layer and opens a page with a
 * BridgeClient, which passes page calls on to the library or holds them back; RecordingJsHandler
 * writes down those that reach the host. Engine threads add to these records under a lock and
 * signal, while the test thread waits with a time limit. A page must be opened before navigating
 * or evaluating code, and the browser must be closed before the layer is shut down.
 */
#include "BridgeSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include "cef_testing.h"

namespace {
// Shared by all the waits below, so a lost event makes a test fail instead of hang.
const auto kWait = std::chrono::seconds(10);

// The console's two extensions, and one more member of the asynchronous one that passes nothing.
const char kSyncExtensionCode[] =
    "var RUZidivuVed;if(!RUZidivuVed)RUZidivuVed = {};(function(){\tRUZidivuVed.MatrixCommunicateSync = "
    "function(szReq,szJson)\t{\t\tnative function MatrixCommunicateSync();\t\treturn MatrixCommunicateSync(szReq, "
    "szJson);\t};})();";
// V8 accepts "native function" only in extension code. Declaring it inside the wrapper leaves the
// page just the method on DADariduDiro, and the declared name is what the native handler receives.
const char kAsyncExtensionCode[] =
    "var DADariduDiro;if(!DADariduDiro)DADariduDiro = {};(function(){\tDADariduDiro.MatrixCommunicateAsyn = "
    "function(szReq,szJson)\t{\t\tnative function MatrixCommunicateAsyn();\t\treturn MatrixCommunicateAsyn(szReq, "
    "szJson);\t};})();"
    "(function(){DADariduDiro.MatrixPing = function(){native function MatrixPing(); return MatrixPing();};})();";

std::string Utf8(const std::wstring& text)
{
    return CefString(text).ToString();
}

std::string PercentEncode(const std::string& text)
{
    std::string out;
    char escaped[4];
    // The unsigned type matters: a negative char would be invalid for isalnum and would print as
    // more than two hex digits. A space becomes %20, and '#' becomes %23 instead of starting a
    // fragment.
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += (char)c;
        } else {
            snprintf(escaped, sizeof(escaped), "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}
}

// The type is part of the text, so a VT_I4 of 5 and a VT_INT of 5 compare as different.
std::string DescribeVariant(const VARIANT& variant)
{
    char number[64];
    switch (variant.vt) {
    case VT_EMPTY: return "VT_EMPTY";
    case VT_I4: return "VT_I4 " + std::to_string(variant.lVal);
    case VT_UI4: return "VT_UI4 " + std::to_string(variant.ulVal);
    case VT_INT: return "VT_INT " + std::to_string(variant.intVal);
    case VT_UINT: return "VT_UINT " + std::to_string(variant.uintVal);
    // VARIANT_TRUE is -1, so true reads "VT_BOOL -1" and false "VT_BOOL 0".
    case VT_BOOL: return "VT_BOOL " + std::to_string(variant.boolVal);
    case VT_R8:
        // Seventeen significant digits tell any two doubles apart; 0.1 therefore prints as
        // 0.10000000000000001.
        snprintf(number, sizeof(number), "VT_R8 %.17g", variant.dblVal);
        return number;
    // The length comes from the BSTR itself, so text after an embedded null character is kept.
    case VT_BSTR: return "VT_BSTR " + Utf8(std::wstring(variant.bstrVal, SysStringLen(variant.bstrVal)));
    default: return "VT " + std::to_string(variant.vt);
    }
}

std::string DescribeVariants(const std::vector<VARIANT>& variants)
{
    std::string out = "[";
    for (size_t i = 0; i < variants.size(); ++i)
        out += (i ? ", " : "") + DescribeVariant(variants[i]);
    return out + "]";
}

// The script runs while the page is parsed, so its top-level code has run by the time the load
// ends. The text must not contain a closing script tag, which would cut it short.
std::string PageWithScript(const std::string& script)
{
    return "data:text/html," +
           PercentEncode("<html><head><title>bridge</title></head><body><script>" + script + "</script></body></html>");
}

// Compares whole events, not prefixes. The list is kept in a variable so that both iterators come
// from the same copy.
bool WasRecorded(const std::string& event)
{
    std::vector<std::string> events = CefTestEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
}

// Looks before checking the time, so an event already recorded returns at once. An identical
// earlier event satisfies it too, since records are cleared only when a session starts.
bool WaitForRecordedEvent(const std::string& event)
{
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!WasRecorded(event)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

RecordingJsHandler::RecordingJsHandler()
{
    // A VARIANT starts with undefined contents, and clearing or copying one in that state could
    // free a stray pointer. Unless a test sets it, the answer is VT_EMPTY.
    VariantInit(&syncResult);
}

RecordingJsHandler::~RecordingJsHandler()
{
    // The handler owns syncResult and extraArgs, so a string that a test stores in them is freed
    // here and must not be freed by the test.
    VariantClear(&syncResult);
    for (VARIANT& extra : extraArgs)
        VariantClear(&extra);
}

bool RecordingJsHandler::OnSyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args,
                                      VARIANT* result)
{
    // The arguments must be described before they are cleared. Clearing frees their strings and
    // leaves VT_EMPTY entries in the caller's vector.
    Record("sync " + std::to_string(browserId) + " " + function + " " + DescribeVariants(args));
    for (VARIANT& arg : args)
        VariantClear(&arg);
    // VariantCopy duplicates a string, so the same syncResult can answer further calls. It also
    // clears the target first, which must therefore be an initialised VARIANT.
    VariantCopy(result, &syncResult);
    return true;
}

bool RecordingJsHandler::OnAsyncJsCall(int browserId, const std::string& function, std::vector<VARIANT>& args)
{
    Record("async " + std::to_string(browserId) + " " + function + " " + DescribeVariants(args));
    for (VARIANT& arg : args)
        VariantClear(&arg);
    return true;
}

bool RecordingJsHandler::OnBeforeJsInvoke(int browserId, const std::string& messageName,
                                          const std::string& functionName, std::vector<VARIANT>& extra)
{
    Record("before " + std::to_string(browserId) + " " + messageName + " " + functionName);
    for (const VARIANT& arg : extraArgs) {
        VARIANT copy;
        // Needed because VariantCopy frees what its target holds. Each call makes new copies, so
        // extraArgs stays intact for the next one.
        VariantInit(&copy);
        VariantCopy(&copy, const_cast<VARIANT*>(&arg));
        // The vector now owns the copied string; clearing the local copy here would leave the
        // vector with a freed pointer.
        extra.push_back(copy);
    }
    return true;
}

void RecordingJsHandler::OnAfterJsInvoke(int browserId, const std::string& messageName,
                                         const std::string& functionName, VARIANT* result)
{
    // The result is only read, unlike the arguments of the two call handlers, which are cleared.
    Record("after " + std::to_string(browserId) + " " + messageName + " " + functionName + " " +
           DescribeVariant(*result));
}

std::vector<std::string> RecordingJsHandler::Calls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

bool RecordingJsHandler::WaitForCalls(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Tests the count before sleeping, so calls recorded earlier are not missed. The count covers
    // the handler's whole life, not just the time since this wait began.
    return m_changed.wait_for(guard, kWait, [&] { return m_calls.size() >= count; });
}

void RecordingJsHandler::Record(const std::string& call)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(call);
    m_changed.notify_all();
}

void ExtensionsProcessHandler::OnWebKitInitialized()
{
    m_app->SetJsNativeFunc("RUZidivuVed", kSyncExtensionCode);
    m_app->SetAsyJsNativeFunc("DADariduDiro", kAsyncExtensionCode);
}

void ExtensionsProcessHandler::OnContextInitialized()
{
    ++contextInitialized;
}

BridgeClient::BridgeClient(CJSCallbackHandler* host)
{
    // Only asynchronous calls go through this delegate; synchronous ones use the handler set that
    // BridgeSession fills. With a null host no delegate is added.
    if (host)
        AddASynCPPCallBack(CCEF3JSDelegate<CJSCallbackHandler, CJSCallbackHandler>(host, &CJSCallbackHandler::OnAsyncJsCall));
}

bool BridgeClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                            CefRefPtr<CefProcessMessage> message)
{
    {
        // The lock ends with this block, before the library's handler runs, because that handler
        // calls the host and must not do so while the client is locked.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_holdPageCalls) {
            // Returning true marks the message as handled, so neither host nor page hears of it
            // until HandHeldPageCall. Turning holding off later does not release calls already
            // stored.
            m_heldCalls.push_back({browser, message});
            m_changed.notify_all();
            return true;
        }
    }
    return CCEF3Handler::OnProcessMessageReceived(browser, sourceProcess, message);
}

void BridgeClient::OnBeforeClose(CefRefPtr<CefBrowser> browser)
{
    // The library finishes its own closing work first, so a test woken by WaitForClosed does not
    // get ahead of it.
    CCEF3Handler::OnBeforeClose(browser);
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    m_changed.notify_all();
}

void BridgeClient::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode)
{
    CCEF3Handler::OnLoadEnd(browser, frame, httpStatusCode);
    std::lock_guard<std::mutex> guard(m_lock);
    m_loadStatuses.push_back(httpStatusCode);
    m_changed.notify_all();
}

void BridgeClient::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                               const CefString& errorText, const CefString& failedUrl)
{
    CCEF3Handler::OnLoadError(browser, frame, errorCode, errorText, failedUrl);
    std::lock_guard<std::mutex> guard(m_lock);
    // Failures share the list with HTTP statuses; CEF's error codes are negative, which keeps them
    // apart. A failed load thus also satisfies WaitForLoads.
    m_loadStatuses.push_back(errorCode);
    m_changed.notify_all();
}

bool BridgeClient::WaitForLoads(int count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWait, [&] { return (int)m_loadStatuses.size() >= count; });
}

bool BridgeClient::WaitForClosed()
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWait, [&] { return m_closed; });
}

bool BridgeClient::IsClosed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}

std::vector<int> BridgeClient::LoadStatuses()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loadStatuses;
}

void BridgeClient::HoldPageCalls(bool hold)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_holdPageCalls = hold;
}

bool BridgeClient::WaitForHeldPageCalls(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWait, [&] { return m_heldCalls.size() >= count; });
}

size_t BridgeClient::HeldPageCalls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_heldCalls.size();
}

// On the engine's UI thread, where the engine itself hands page calls to the client.
void BridgeClient::HandHeldPageCall(size_t index)
{
    HeldCall held;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Copies the references and leaves the entry in place, so indexes stay valid. An index
        // that is not held makes at() throw.
        held = m_heldCalls.at(index);
    }
    // Names the base class explicitly: the client's own override would store the message again
    // while holding is on. The lock is already released, so the UI thread can take it.
    CefTestRunOn(TID_UI, [&] { CCEF3Handler::OnProcessMessageReceived(held.browser, PID_RENDERER, held.message); });
}

BridgeSession::BridgeSession(bool withJsHandler, bool withExtensions)
    : app(new CCEF3APP()), processHandler(app.get()), client(new BridgeClient(withJsHandler ? &host : nullptr))
{
    // Comes before the layer starts, so that events and violations belong to this session alone.
    CefTestClearRecords();
    // Both handlers are set before CefInitialize, since the layer may call them as soon as it
    // starts.
    if (withJsHandler)
        app->GetHandlerSet()->jsHandler = &host;
    if (withExtensions)
        app->GetHandlerSet()->processHandler = &processHandler;
    CefSettings settings;
    // Gives the engine its own UI thread; the test thread can then block in the waits without
    // stopping the browser.
    settings.multi_threaded_message_loop = 1;
    EXPECT_TRUE(CefInitialize(CefMainArgs(GetModuleHandleW(nullptr)), settings, app.get(), nullptr));
}

BridgeSession::~BridgeSession()
{
    CefRefPtr<CefBrowser> browser = client->GetBrowser();
    // There is no browser if no page was opened, and a browser that has already closed would not
    // report closing again.
    if (browser && !client->IsClosed()) {
        // Forces the close without asking the page. Closing is asynchronous, so the wait must end
        // before CefShutdown is called.
        browser->GetHost()->CloseBrowser(true);
        EXPECT_TRUE(client->WaitForClosed());
    }
    CefShutdown();
    // Checked after shutdown so that violations during closing count as well.
    EXPECT_EQ(std::vector<std::string>(), CefTestViolations());
}

bool BridgeSession::OpenPage(const std::string& url)
{
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), url, CefBrowserSettings(), nullptr);
    // Creation is asynchronous, so the wait is for the first load to end. True means it ended, not
    // that it succeeded.
    return client->WaitForLoads(1);
}

bool BridgeSession::Navigate(const std::string& url)
{
    // Counted before loading starts, or a quick load could be included and the wait run out. After
    // OpenPage has recorded one load, this waits for the second.
    int loads = (int)client->LoadStatuses().size();
    client->GetBrowser()->GetMainFrame()->LoadURL(url);
    return client->WaitForLoads(loads + 1);
}

std::string BridgeSession::Eval(const std::string& code)
{
    std::string result;
    if (!CefTestEvalInPage(BrowserId(), code, result))
        return "error: " + result;
    return result;
}

// Evaluates the code anew about every 20 ms, so it should be harmless to repeat. The expected text
// is in Eval's form, with strings in quotes.
bool BridgeSession::WaitForEval(const std::string& code, const std::string& expected)
{
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Eval(code) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int BridgeSession::BrowserId()
{
    CefRefPtr<CefBrowser> browser = client->GetBrowser();
    // Returns 0 until the client has a browser, so Eval before OpenPage is asked of browser 0.
    return browser ? browser->GetIdentifier() : 0;
}

namespace {
// The messages the layer recorded as sent one way: "NAME LIST".
std::vector<std::string> RecordedMessages(const std::string& prefix)
{
    std::vector<std::string> messages;
    for (const std::string& event : CefTestEvents()) {
        if (event.compare(0, prefix.size(), prefix) == 0)
            messages.push_back(event.substr(prefix.size()));
    }
    return messages;
}
}

std::vector<std::string> BridgeSession::MessagesToBrowser()
{
    // The prefix must match the event text exactly, including the space, as it is cut off:
    // "message to browser: PostCPPTask [0]" would give "PostCPPTask [0]".
    return RecordedMessages("message to browser: ");
}

std::vector<std::string> BridgeSession::MessagesToRenderer()
{
    return RecordedMessages("message to renderer: ");
}
