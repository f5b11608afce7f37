#pragma once
// JavaScript values in the positions of a bridge message's list.
#include "cef_v8.h"
#include "cef_values.h"

// What one message may still take from the page. A page can hand over the same array or string
// many times ([a,a] doubles at every level), an array billions long or a string of any length: the
// elements past the element budget are cut off, a string past the character budget is left unset,
// and the budget notes that it cut.
struct MessageBudget {
    int elementsLeft = 100000;
    size_t charactersLeft = 1024 * 1024;
    bool cut = false;
};
// Arrays become nested lists, then string, bool, int (a 32-bit signed integer) and double; anything
// else leaves the position unset. The positions of one message share one budget.
void V8ValueToListValue(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value,
                        MessageBudget& budget);
// Lists become arrays; bool, int, double and string keep their kind; anything else is null.
CefRefPtr<CefV8Value> ListValueToV8Value(CefRefPtr<CefListValue> list, int index);
