#pragma once
// Parsing of JSON that a peer sent, and the two accessors through which answers and page requests
// are read.
#include <string>

#include <rapidjson/document.h>

// The member's value when it is a number that fits a signed 32-bit int; otherwise -1.
int GetJsonInt(const rapidjson::Value& object, const std::string& key);
// The member's text when it is a string; otherwise "".
std::string GetJsonString(const rapidjson::Value& object, const std::string& key);

// The member named key; nullptr when object is null, no object or lacks it.
const rapidjson::Value* FindJsonMember(const rapidjson::Value* object, const std::string& key);
// Whether the member is there with that kind of value: GetJsonInt cannot tell a stored -1 from a
// missing member, nor GetJsonString a stored "".
bool IsJsonInt(const rapidjson::Value* object, const std::string& key);
bool IsJsonString(const rapidjson::Value* object, const std::string& key);
// GetJsonString of an object that may be missing (null gives "").
std::string GetJsonString(const rapidjson::Value* object, const std::string& key);

// Deepest nesting of arrays and objects taken from a peer. Copying, writing and walking a parsed
// value recurse once per level, so a deeper text would exhaust the thread's stack.
const unsigned kMaxJsonDepth = 64;
// Parses text without recursion; false (and document null) when it is no JSON or nests deeper
// than kMaxJsonDepth.
bool ParseBoundedJson(rapidjson::Document& document, const char* text);
