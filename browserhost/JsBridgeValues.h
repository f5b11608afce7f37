#pragma once
// JavaScript values in the positions of a bridge message's list.
#include "cef_v8.h"
#include "cef_values.h"

// Arrays become nested lists, then string, bool, int (a 32-bit signed integer) and double; anything
// else leaves the position unset.
void V8ValueToListValue(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value);
// Lists become arrays; bool, int, double and string keep their kind; anything else is null.
CefRefPtr<CefV8Value> ListValueToV8Value(CefRefPtr<CefListValue> list, int index);
