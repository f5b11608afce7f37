#include "VariantConversion.h"
#include <oleauto.h>
#include <string>

namespace {
BSTR NewBstr(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), (UINT)text.size());
}

std::wstring BstrText(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}
}

void V8ValueToVariant(CefRefPtr<CefV8Value> value, VARIANT& variant)
{
    if (!value)
        return;
    if (value->IsString()) {
        variant.vt = VT_BSTR;
        variant.bstrVal = NewBstr(value->GetStringValue().ToWString());
    } else if (value->IsInt()) {
        variant.vt = VT_I4;
        variant.lVal = value->GetIntValue();
    } else if (value->IsUInt()) {
        variant.vt = VT_UI4;
        variant.ulVal = value->GetUIntValue();
    } else if (value->IsBool()) {
        variant.vt = VT_BOOL;
        variant.boolVal = value->GetBoolValue() ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (value->IsDouble()) {
        variant.vt = VT_R8;
        variant.dblVal = value->GetDoubleValue();
    }
}

std::vector<VARIANT> V8ArgumentsToVariants(const CefV8ValueList& arguments)
{
    std::vector<VARIANT> variants(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        VariantInit(&variants[i]);
        V8ValueToVariant(arguments[i], variants[i]);
    }
    return variants;
}

CefRefPtr<CefV8Value> VariantToV8Value(const VARIANT& variant)
{
    switch (variant.vt) {
    case VT_I4: return CefV8Value::CreateInt(variant.lVal);
    case VT_INT: return CefV8Value::CreateInt(variant.intVal);
    case VT_UINT: return CefV8Value::CreateUInt(variant.uintVal);
    case VT_R8: return CefV8Value::CreateDouble(variant.dblVal);
    case VT_BSTR: return CefV8Value::CreateString(BstrText(variant.bstrVal));
    case VT_BOOL: return CefV8Value::CreateBool(variant.boolVal != 0);
    default: return nullptr;
    }
}

void AppendVariantsAsV8Values(const std::vector<VARIANT>& variants, CefV8ValueList& arguments)
{
    for (const VARIANT& variant : variants)
        arguments.push_back(VariantToV8Value(variant));
}

std::vector<VARIANT> ListValueToVariants(CefRefPtr<CefListValue> list)
{
    std::vector<VARIANT> variants(list ? list->GetSize() : 0);
    for (size_t i = 0; i < variants.size(); ++i) {
        VARIANT& variant = variants[i];
        VariantInit(&variant);
        int index = (int)i;
        switch (list->GetType(index)) {
        case VTYPE_BOOL:
            variant.vt = VT_BOOL;
            variant.boolVal = list->GetBool(index) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VTYPE_INT:
            variant.vt = VT_I4;
            variant.lVal = list->GetInt(index);
            break;
        case VTYPE_DOUBLE:
            variant.vt = VT_R8;
            variant.dblVal = list->GetDouble(index);
            break;
        case VTYPE_STRING:
            variant.vt = VT_BSTR;
            variant.bstrVal = NewBstr(list->GetString(index).ToWString());
            break;
        default:
            break;
        }
    }
    return variants;
}

void VariantToListValue(CefRefPtr<CefListValue> list, int index, const VARIANT& variant)
{
    switch (variant.vt) {
    case VT_I4: list->SetInt(index, variant.lVal); break;
    case VT_INT: list->SetInt(index, variant.intVal); break;
    case VT_UINT: list->SetInt(index, (int)variant.uintVal); break;
    case VT_R8: list->SetDouble(index, variant.dblVal); break;
    case VT_BSTR: list->SetString(index, BstrText(variant.bstrVal)); break;
    case VT_BOOL: list->SetBool(index, variant.boolVal != 0); break;
    default: break;
    }
}
