#pragma once
// One page call queued for the JS command thread, and the owner of a VARIANT list: whoever holds
// the list clears its VARIANTs once, when it lets the list go.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct VariantListRelease {
    void operator()(std::vector<VARIANT>* list) const;
};
using VariantList = std::unique_ptr<std::vector<VARIANT>, VariantListRelease>;

struct JsAsyncCall {
    int browserId = 0;
    VariantList args;  // [0] callback id, [1] szReq, [2] szJson
};

// What a list holds in memory: the list and the texts of its strings.
size_t VariantListBytes(const std::vector<VARIANT>& list);
// The text of a VT_BSTR; empty for any other type.
std::wstring VariantText(const VARIANT& value);
// A list of one VT_BSTR holding the ANSI text as UTF-16; null when the text cannot be converted.
VariantList MakeTextList(const std::string& ansiText);
