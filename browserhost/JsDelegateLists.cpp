#include "JsDelegateLists.h"
#include <oleauto.h>
#include "OwnedDelegateList.h"
#include "VariantConversion.h"

namespace {
template <class Call>
void WalkJsDelegates(const JsDelegateList& list, Call call)
{
    for (CCEF3JSDelegateBase* delegate : list) {
        if (delegate && !call(*delegate))
            break;
    }
}

void ClearVariants(std::vector<VARIANT>& variants)
{
    for (VARIANT& variant : variants)
        VariantClear(&variant);
}
}

JsDelegateLists::~JsDelegateLists()
{
    ClearJsDelegateList(sync);
    ClearJsDelegateList(async);
    ClearJsDelegateList(beforeInvoke);
    ClearJsDelegateList(afterInvoke);
}

void AddJsDelegate(JsDelegateList& list, const CCEF3JSDelegateBase& delegate)
{
    AddDelegateClone(list, delegate);
}

void ClearJsDelegateList(JsDelegateList& list)
{
    DeleteDelegates(list);
}

bool DispatchSyncJsCall(const JsDelegateList& list, int browserId, const std::string& function,
                        CefRefPtr<CefV8Value>, const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval)
{
    if (list.empty())
        return true;
    // The argument VARIANTs become the host's; only the vector's storage is ours.
    std::vector<VARIANT> args = V8ArgumentsToVariants(arguments);
    VARIANT result;
    VariantInit(&result);
    WalkJsDelegates(list, [&](CCEF3JSDelegateBase& delegate) {
        return delegate.OnSyncJsCall(browserId, function, args, &result);
    });
    if (CefRefPtr<CefV8Value> value = VariantToV8Value(result))
        retval = value;
    VariantClear(&result);
    return true;
}

bool DispatchAsyncJsCall(const JsDelegateList& list, int browserId, const std::string& function,
                         CefRefPtr<CefListValue> arguments)
{
    if (list.empty())
        return true;
    std::vector<VARIANT> args = ListValueToVariants(arguments);
    WalkJsDelegates(list, [&](CCEF3JSDelegateBase& delegate) {
        return delegate.OnAsyncJsCall(browserId, function, args);
    });
    return true;
}

bool DispatchBeforeJsInvoke(const JsDelegateList& list, int browserId, const std::string& messageName,
                            const std::string& functionName, CefV8ValueList& arguments)
{
    if (list.empty())
        return true;
    std::vector<VARIANT> extra;
    WalkJsDelegates(list, [&](CCEF3JSDelegateBase& delegate) {
        return delegate.OnBeforeJsInvoke(browserId, messageName, functionName, extra);
    });
    AppendVariantsAsV8Values(extra, arguments);
    ClearVariants(extra);
    return true;
}

void DispatchAfterJsInvoke(const JsDelegateList& list, int browserId, const std::string& messageName,
                           const std::string& functionName, CefRefPtr<CefV8Value> returnValue)
{
    if (list.empty())
        return;
    VARIANT result;
    VariantInit(&result);
    V8ValueToVariant(returnValue, result);
    for (CCEF3JSDelegateBase* delegate : list) {
        if (delegate)
            delegate->OnAfterJsInvoke(browserId, messageName, functionName, &result);
    }
    VariantClear(&result);
}
