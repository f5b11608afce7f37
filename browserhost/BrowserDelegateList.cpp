#include "BrowserDelegateList.h"
#include "OwnedDelegateList.h"

void AddBrowserDelegate(BrowserDelegateList& list, const CCEF3BrowserDelegateBase& delegate)
{
    AddDelegateClone(list, delegate);
}

void ClearBrowserDelegateList(BrowserDelegateList& list)
{
    DeleteDelegates(list);
}
