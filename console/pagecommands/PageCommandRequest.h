#pragma once
// A page command's request; its members are read through JsonAccess.h.
#include <string>

#include <rapidjson/document.h>

// Parses the page's JSON (bounded nesting) and leaves its strings as ANSI text, as the handlers
// read them. The parse runs on UTF-8: in the ANSI code page a character's second byte may be a
// backslash, which JSON would take for an escape. False when it is no JSON object.
bool ParsePageRequest(const std::wstring& json, rapidjson::Document& request);
