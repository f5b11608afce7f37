#pragma once
// Lists of delegate clones that a list owns: an equal delegate is listed once, the clones go with
// the list. Shared by the browser-delegate and JavaScript-delegate lists.
#include <vector>

// Appends delegate.Clone() (even a null one) unless a listed delegate IsSameDelegate as it.
template <class Delegate>
void AddDelegateClone(std::vector<Delegate*>& list, const Delegate& delegate)
{
    for (Delegate* listed : list) {
        if (listed && listed->IsSameDelegate(delegate))
            return;
    }
    list.push_back(delegate.Clone());
}

template <class Delegate>
void DeleteDelegates(std::vector<Delegate*>& list)
{
    for (Delegate* delegate : list)
        delete delegate;
    list.clear();
}
