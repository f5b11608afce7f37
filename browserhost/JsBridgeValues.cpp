#include "JsBridgeValues.h"
#include <algorithm>

namespace {
// A page can hand over an array that contains itself: nesting deeper than this is left unset.
const int kMaxArrayDepth = 64;

void SetListPosition(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value, int depth,
                     MessageBudget& budget);

CefRefPtr<CefListValue> V8ArrayToListValue(CefRefPtr<CefV8Value> array, int depth, MessageBudget& budget)
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // The engine reports a length past the int range as a negative number (or clamps it).
    int wanted = std::max(array->GetArrayLength(), 0);
    int length = std::min(wanted, budget.elementsLeft);
    budget.cut |= length < wanted;
    budget.elementsLeft -= length;
    list->SetSize(length);
    for (int i = 0; i < length; ++i)
        SetListPosition(list, i, array->GetValue(i), depth + 1, budget);
    return list;
}

void SetListPosition(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value, int depth,
                     MessageBudget& budget)
{
    if (!value)
        return;
    if (value->IsArray()) {
        if (depth < kMaxArrayDepth)
            list->SetList(index, V8ArrayToListValue(value, depth, budget));
        else
            budget.cut = true;
    } else if (value->IsString()) {
        CefString text = value->GetStringValue();
        if (text.length() > budget.charactersLeft) {
            budget.cut = true;
            return;
        }
        budget.charactersLeft -= text.length();
        list->SetString(index, text);
    } else if (value->IsBool()) {
        list->SetBool(index, value->GetBoolValue());
    } else if (value->IsInt()) {
        list->SetInt(index, value->GetIntValue());
    } else if (value->IsDouble()) {
        list->SetDouble(index, value->GetDoubleValue());
    }
}

CefRefPtr<CefV8Value> ListValueToV8Array(CefRefPtr<CefListValue> list)
{
    int size = (int)list->GetSize();
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(size);
    for (int i = 0; i < size; ++i)
        array->SetValue(i, ListValueToV8Value(list, i));
    return array;
}
}

void V8ValueToListValue(CefRefPtr<CefListValue> list, int index, CefRefPtr<CefV8Value> value,
                        MessageBudget& budget)
{
    SetListPosition(list, index, value, 0, budget);
}

CefRefPtr<CefV8Value> ListValueToV8Value(CefRefPtr<CefListValue> list, int index)
{
    switch (list->GetType(index)) {
    case VTYPE_LIST: return ListValueToV8Array(list->GetList(index));
    case VTYPE_BOOL: return CefV8Value::CreateBool(list->GetBool(index));
    case VTYPE_INT: return CefV8Value::CreateInt(list->GetInt(index));
    case VTYPE_DOUBLE: return CefV8Value::CreateDouble(list->GetDouble(index));
    case VTYPE_STRING: return CefV8Value::CreateString(list->GetString(index));
    default: return CefV8Value::CreateNull();
    }
}

