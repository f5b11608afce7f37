#include "CEF3V8Handler.h"
#include "../JsBridgeValues.h"
#include "cef_browser.h"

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

bool CCEF3V8Handler::PostToBrowser(const std::string& function, const CefV8ValueList& arguments)
{
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    if (!browser)
        return false;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(CefString(function));
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    if (!arguments.empty()) {
        if (arguments[0]->IsFunction()) {
            int callbackId = m_app->TakeJsCallBackId();
            m_app->AddPendingJsCallBack(callbackId, context, arguments[0]);
            list->SetInt(0, callbackId);
        } else {
            list->SetInt(0, -1);
        }
    }
    ArrayElementBudget budget;
    for (size_t i = 0; i < arguments.size(); ++i)
        V8ValueToListValue(list, (int)i + 1, arguments[i], budget);
    browser->SendProcessMessage(PID_BROWSER, message);
    return true;
}
