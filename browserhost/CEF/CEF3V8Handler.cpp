#include "CEF3V8Handler.h"
#include "../BridgeRefusalLog.h"
#include "../JsBridgeValues.h"
#include "RefusalLog.h"
#include "cef_browser.h"

namespace {
CRefusalLog& WaitingCallsRefused()
{
    static CRefusalLog log(
        "page call with a callback refused: as many callbacks as allowed wait for replies", WriteBridgeRefusalLine);
    return log;
}

CRefusalLog& ValuesCut()
{
    static CRefusalLog log("page call cut: values past the budget of one message left out",
                           WriteBridgeRefusalLine);
    return log;
}
}

CCEF3V8Handler::CCEF3V8Handler(CefRefPtr<CCEF3APP> app) : m_app(app) {}

bool CCEF3V8Handler::Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                             CefRefPtr<CefV8Value>& retval, CefString&)
{
    std::string function = name.ToString();
    JsCallType type = m_app->GetJsCallType(object, function);
    if (type == JsCallSync) {
        CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
        CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
        int browserId = browser ? browser->GetIdentifier() : 0;
        return m_app->HandleSyncJsCall(browserId, function, object, arguments, retval);
    }
    if (type == JsCallAsync)
        return PostToBrowser(function, arguments);
    return false;
}

// A call that waits for a reply keeps its callback until the reply comes; one the engine refused to
// send gets none and keeps nothing.
bool CCEF3V8Handler::PostToBrowser(const std::string& function, const CefV8ValueList& arguments)
{
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    if (!browser)
        return false;
    bool waits = !arguments.empty() && arguments[0]->IsFunction();
    if (waits && !m_app->HasRoomForJsCallBack()) {
        WaitingCallsRefused().Refused();
        return true;
    }
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(CefString(function));
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    int callbackId = waits ? m_app->TakeJsCallBackId() : -1;
    if (!arguments.empty())
        list->SetInt(0, callbackId);
    MessageBudget budget;
    for (size_t i = 0; i < arguments.size(); ++i)
        V8ValueToListValue(list, (int)i + 1, arguments[i], budget);
    if (budget.cut)
        ValuesCut().Refused();
    if (browser->SendProcessMessage(PID_BROWSER, message) && waits)
        m_app->AddPendingJsCallBack(callbackId, context, arguments[0]);
    return true;
}
