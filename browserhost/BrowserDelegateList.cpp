#include "BrowserDelegateList.h"

void AddBrowserDelegate(BrowserDelegateList& list, const CCEF3BrowserDelegateBase& delegate)
{
    for (CCEF3BrowserDelegateBase* listed : list) {
        if (listed && listed->IsSameDelegate(delegate))
            return;
    }
    list.push_back(delegate.Clone());
}

void ClearBrowserDelegateList(BrowserDelegateList& list)
{
    for (CCEF3BrowserDelegateBase* delegate : list)
        delete delegate;
    list.clear();
}
