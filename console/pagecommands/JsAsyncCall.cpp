/*
 * Frees, measures and builds the VARIANT lists that carry call arguments and texts. A list's
 * deleter clears each element before the vector goes, because VARIANT has no destructor to free
 * its string.
 */
#include "JsAsyncCall.h"

#include "TextConvert.h"

void VariantListRelease::operator()(std::vector<VARIANT>* list) const
{
    for (VARIANT& value : *list) {
        VariantClear(&value);
    }
    delete list;
}

size_t VariantListBytes(const std::vector<VARIANT>& list)
{
    size_t bytes = sizeof(list) + list.size() * sizeof(VARIANT);
    for (const VARIANT& value : list) {
        if (value.vt == VT_BSTR && value.bstrVal) {
            bytes += SysStringByteLen(value.bstrVal);
        }
    }
    return bytes;
}

std::wstring VariantText(const VARIANT& value)
{
    if (value.vt != VT_BSTR || !value.bstrVal) {
        return std::wstring();
    }
    return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}

VariantList MakeTextList(const std::string& ansiText)
{
    std::wstring wide;
    if (!AnsiToWide(ansiText, wide)) {
        return nullptr;
    }
    VariantList list(new std::vector<VARIANT>(1));
    VARIANT& value = list->front();
    VariantInit(&value);
    value.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!value.bstrVal) {
        return nullptr;
    }
    // The type is set only once the string exists, so a failed allocation releases the list with
    // its element still VT_EMPTY.
    value.vt = VT_BSTR;
    return list;
}
