#pragma once
// A page command's request and the reading of its members by type.
#include <string>

#include <rapidjson/document.h>

// Parses the page's JSON (bounded nesting) and leaves its strings as ANSI text, as the handlers
// read them. The parse runs on UTF-8: in the ANSI code page a character's second byte may be a
// backslash, which JSON would take for an escape. False when it is no JSON object.
bool ParsePageRequest(const std::wstring& json, rapidjson::Document& request);

bool IsStringMember(const rapidjson::Value* object, const char* name);
bool IsIntMember(const rapidjson::Value* object, const char* name);
// The member when object is an object holding it (null: missing).
const rapidjson::Value* FindRequestMember(const rapidjson::Value* object, const char* name);
// The object's text member; empty when object is null, no object or lacks a text of that name.
std::string RequestText(const rapidjson::Value* object, const char* name);
