#pragma once
// The engine's application object: browser-process and render-process handler of every process, and
// the renderer half of the JavaScript bridge.
#include <map>
#include <string>
#include "../CEF3Interface.h"
#include "../JsDelegateLists.h"
#include "../KQCEF2Export.h"
#include "CEF3HandlerSet.h"
#include "cef_app.h"

enum JsCallType {
    JsCallNone = 0,
    JsCallAsync = 1,
    JsCallSync = 2,
};

class KQCEF2_API CCEF3APP : public CefApp, public CefBrowserProcessHandler, public CefRenderProcessHandler {
public:
    CCEF3APP();
    ~CCEF3APP() override;

    void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;
    CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override;
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;
    void OnContextInitialized() override;
    void OnWebKitInitialized() override;
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;
    // Drops the page callbacks still waiting in the context.
    void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context) override;

    void SetJsNativeFunc(std::string name, std::string code);
    void SetAsyJsNativeFunc(std::string name, std::string code);
    CEF3HandlerSet* GetHandlerSet();
    void AttachJsCallBackHandler(CEF3HandlerSet* handlers);

    JsCallType GetJsCallType(CefRefPtr<CefV8Value> receiver, const std::string& function);
    // Callbacks waiting for their replies. A reply the engine refused to deliver leaves its callback
    // waiting until its page goes: past this many, calls that would wait are refused.
    static constexpr size_t kMaxPendingJsCallBacks = 4096;
    bool HasRoomForJsCallBack() const;
    // The id the next stored page callback gets; each call hands out a new one.
    int TakeJsCallBackId();
    void AddPendingJsCallBack(int callbackId, CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);
    bool HandleSyncJsCall(int browserId, const std::string& function, CefRefPtr<CefV8Value> receiver,
                          const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval);

private:
    struct PendingJsCallBack {
        CefRefPtr<CefV8Context> context;
        CefRefPtr<CefV8Value> function;
    };
    struct Extension {
        std::string name;
        std::string code;
    };

    void RunReply(int browserId, int callbackId, const std::string& messageName, CefRefPtr<CefListValue> arguments);
    void RunCommand(CefRefPtr<CefBrowser> browser, const std::string& messageName, CefRefPtr<CefListValue> arguments);
    // Runs a page function for a message: before-invoke delegates, the call, after-invoke delegates.
    void InvokePageFunction(int browserId, const std::string& messageName, CefRefPtr<CefV8Value> function,
                            CefRefPtr<CefV8Value> receiver, CefRefPtr<CefListValue> arguments);
    void RegisterExtension(const Extension& extension);

    CEF3HandlerSet* m_handlers;
    JsDelegateLists m_jsDelegates;
    Extension m_syncExtension;
    Extension m_asyncExtension;
    std::map<int, PendingJsCallBack> m_pendingCallBacks;
    int m_nextCallBackId = 0;
    IMPLEMENT_REFCOUNTING(CCEF3APP);
};
