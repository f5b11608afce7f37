#pragma once
// Native functions of the bridge's extensions: synchronous calls are answered in the renderer,
// asynchronous ones travel to the browser process as a bridge message.
#include "CEF3APP.h"
#include "cef_v8.h"

class CCEF3V8Handler : public CefV8Handler {
public:
    explicit CCEF3V8Handler(CefRefPtr<CCEF3APP> app);

    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override;

private:
    bool PostToBrowser(const std::string& function, const CefV8ValueList& arguments);

    CefRefPtr<CCEF3APP> m_app;
    IMPLEMENT_REFCOUNTING(CCEF3V8Handler);
};
