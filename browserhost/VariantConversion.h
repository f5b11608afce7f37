#pragma once
// Values between JavaScript, message lists and the host's VARIANTs.
#include <oaidl.h>
#include <vector>
#include "cef_v8.h"
#include "cef_values.h"

// String VT_BSTR, signed 32-bit VT_I4, unsigned 32-bit VT_UI4, boolean VT_BOOL, other number VT_R8;
// anything else leaves the VARIANT as it was.
void V8ValueToVariant(CefRefPtr<CefV8Value> value, VARIANT& variant);
std::vector<VARIANT> V8ArgumentsToVariants(const CefV8ValueList& arguments);
// VT_I4/VT_INT int, VT_UINT unsigned, VT_R8, VT_BSTR, VT_BOOL; null for every other type.
CefRefPtr<CefV8Value> VariantToV8Value(const VARIANT& variant);
void AppendVariantsAsV8Values(const std::vector<VARIANT>& variants, CefV8ValueList& arguments);
std::vector<VARIANT> ListValueToVariants(CefRefPtr<CefListValue> list);
// Leaves the position unset for types it does not carry.
void VariantToListValue(CefRefPtr<CefListValue> list, int index, const VARIANT& variant);
