#pragma once
// The four owned lists of JavaScript delegates and the walks over them.
#include <string>
#include <vector>
#include "CEF3JSDelegate.h"
#include "cef_v8.h"
#include "cef_values.h"

typedef std::vector<CCEF3JSDelegateBase*> JsDelegateList;

struct JsDelegateLists {
    JsDelegateLists() = default;
    JsDelegateLists(const JsDelegateLists&) = delete;
    JsDelegateLists& operator=(const JsDelegateLists&) = delete;
    ~JsDelegateLists();

    JsDelegateList sync;
    JsDelegateList async;
    JsDelegateList beforeInvoke;
    JsDelegateList afterInvoke;
};

// Appends a clone unless an equal delegate (same object, same four member functions) is listed.
void AddJsDelegate(JsDelegateList& list, const CCEF3JSDelegateBase& delegate);
void ClearJsDelegateList(JsDelegateList& list);

// Each walk stops at the first delegate returning false; each dispatcher returns true.
bool DispatchSyncJsCall(const JsDelegateList& list, int browserId, const std::string& function,
                        CefRefPtr<CefV8Value> receiver, const CefV8ValueList& arguments,
                        CefRefPtr<CefV8Value>& retval);
bool DispatchAsyncJsCall(const JsDelegateList& list, int browserId, const std::string& function,
                         CefRefPtr<CefListValue> arguments);
bool DispatchBeforeJsInvoke(const JsDelegateList& list, int browserId, const std::string& messageName,
                            const std::string& functionName, CefV8ValueList& arguments);
// Every after-invoke delegate reads the function's return value as one VARIANT, cleared afterwards.
void DispatchAfterJsInvoke(const JsDelegateList& list, int browserId, const std::string& messageName,
                           const std::string& functionName, CefRefPtr<CefV8Value> returnValue);
