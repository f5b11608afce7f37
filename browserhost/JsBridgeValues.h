#pragma once
// JavaScript values in the positions of a bridge message's list.
#include "cef_v8.h"
#include "cef_values.h"

// How many array elements one message may still take from the page. A page can hand over the same
// array many times ([a,a] doubles at every level) or an array billions long: the elements past the
// budget are cut off.
struct ArrayElementBudget {
    int elementsLeft = 100000;
};

// Arrays become nested lists, then string, bool, int (a 32-bit signed integer) and double; anything
// else leaves the position unset. The positions of one message share one budget.
void V8ValueToListValue(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value,
                        ArrayElementBudget& budget);
// Lists become arrays; bool, int, double and string keep their kind; anything else is null.
CefRefPtr<CefV8Value> ListValueToV8Value(CefRefPtr<CefListValue> list, int index);
