/*
 * Takes a page's JSON from UTF-16 to UTF-8, parses it, then walks the tree and rewrites its string
 * values in place as ANSI.
 */
#include "PageCommandRequest.h"

#include "JsonAccess.h"
#include "TextConvert.h"

namespace {

// Nesting is bounded by the parse.
void StringsToAnsi(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator)
{
    if (value.IsString()) {
        std::string ansi;
        Utf8ToAnsi(ansi, std::string(value.GetString(), value.GetStringLength()));
        // Passing the allocator makes the document copy the bytes, which must outlive the local
        // string.
        value.SetString(ansi.data(), static_cast<rapidjson::SizeType>(ansi.size()), allocator);
    } else if (value.IsArray()) {
        for (rapidjson::Value& item : value.GetArray()) {
            StringsToAnsi(item, allocator);
        }
    } else if (value.IsObject()) {
        for (auto& member : value.GetObject()) {
            // Only the value is converted; member names stay UTF-8, which for ASCII names is the
            // same text.
            StringsToAnsi(member.value, allocator);
        }
    }
}

}  // namespace

bool ParsePageRequest(const std::wstring& json, rapidjson::Document& request)
{
    std::string utf8;
    if (!WideToUtf8(json, utf8) || !ParseBoundedJson(request, utf8.c_str()) || !request.IsObject()) {
        return false;
    }
    StringsToAnsi(request, request.GetAllocator());
    return true;
}
