#pragma once
// Script values and contexts of the renderer. Every call belongs on TID_RENDERER.
// Numbers follow V8's rules: an integral value in the 32-bit signed range is an int, one in the
// unsigned range a uint, and every number is a double.
#include <cstdint>
#include <vector>
#include "cef_base.h"

class CefBrowser;
class CefFrame;
class CefV8Value;
class CefV8Exception;
typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

class CefV8Context : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefV8Context> GetCurrentContext();
    CEF_EXPORT static CefRefPtr<CefV8Context> GetEnteredContext();
    CEF_EXPORT static bool InContext();

    virtual bool IsValid() = 0;
    // Null once the page that owned the context has been navigated away from or closed.
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefFrame> GetFrame() = 0;
    virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
    virtual bool Enter() = 0;
    virtual bool Exit() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
    virtual bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) = 0;
};

class CefV8Handler : public CefBase {
public:
    // Runs a native function; return true when handled. A non-empty exception is thrown to the page.
    virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

class CefV8Exception : public CefBase {
public:
    virtual CefString GetMessage() = 0;
    virtual int GetLineNumber() = 0;
};

enum CefV8PropertyAttribute {
    V8_PROPERTY_ATTRIBUTE_NONE = 0,
    V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
    V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
    V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
};

class CefV8Value : public CefBase {
public:
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateUndefined();
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateNull();
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateBool(bool value);
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateInt(int32_t value);
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateUInt(uint32_t value);
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateDouble(double value);
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateString(const CefString& value);
    // Objects, arrays and functions need an entered (or current) context.
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateObject();
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateArray(int length);
    CEF_EXPORT static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

    virtual bool IsValid() = 0;
    virtual bool IsUndefined() = 0;
    virtual bool IsNull() = 0;
    virtual bool IsBool() = 0;
    virtual bool IsInt() = 0;
    virtual bool IsUInt() = 0;
    virtual bool IsDouble() = 0;
    virtual bool IsString() = 0;
    virtual bool IsObject() = 0;
    virtual bool IsArray() = 0;
    virtual bool IsFunction() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;

    virtual bool GetBoolValue() = 0;
    virtual int32_t GetIntValue() = 0;
    virtual uint32_t GetUIntValue() = 0;
    virtual double GetDoubleValue() = 0;
    virtual CefString GetStringValue() = 0;

    virtual bool HasException() = 0;
    virtual CefRefPtr<CefV8Exception> GetException() = 0;
    virtual bool ClearException() = 0;

    // Property access may run page code (getters, Proxy traps) or fail (a frozen object): a failure gives
    // false, null or no keys, and HasException tells why.
    virtual bool HasValue(const CefString& key) = 0;
    virtual bool HasValue(int index) = 0;
    virtual bool DeleteValue(const CefString& key) = 0;
    virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
    virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
    virtual bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, CefV8PropertyAttribute attribute) = 0;
    virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
    virtual bool GetKeys(std::vector<CefString>& keys) = 0;
    // A length beyond the int range reads as INT_MAX.
    virtual int GetArrayLength() = 0;

    virtual CefString GetFunctionName() = 0;
    virtual CefRefPtr<CefV8Handler> GetFunctionHandler() = 0;
    // A null object calls with the context's global object; a null argument is passed as undefined.
    virtual CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) = 0;
    virtual CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                             CefRefPtr<CefV8Value> object,
                                                             const CefV8ValueList& arguments) = 0;
};

// Registers script code that runs at the start of every page context of the renderer. Inside it,
// "native function NAME();" declares NAME as a function answered by handler->Execute. Call it from
// CefRenderProcessHandler::OnWebKitInitialized.
CEF_EXPORT bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                                     CefRefPtr<CefV8Handler> handler);
