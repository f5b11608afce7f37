#pragma once
// A browser client's list of owned browser-delegate clones, in registration order.
#include <vector>
#include "CEF3BrowserDelegate.h"

typedef std::vector<CCEF3BrowserDelegateBase*> BrowserDelegateList;

// Appends a clone (even a null one) unless an equal delegate is listed already.
void AddBrowserDelegate(BrowserDelegateList& list, const CCEF3BrowserDelegateBase& delegate);
void ClearBrowserDelegateList(BrowserDelegateList& list);

// Calls each listed delegate in order (null entries skipped) until one returns false; reports whether
// every delegate returned true. The call gets fresh copies of by-value arguments each time.
template <class Call>
bool NotifyBrowserDelegates(const BrowserDelegateList& list, Call call)
{
    for (CCEF3BrowserDelegateBase* delegate : list) {
        if (delegate && !call(*delegate))
            return false;
    }
    return true;
}
