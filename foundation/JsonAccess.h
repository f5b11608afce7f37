#pragma once
// The two accessors through which JSON answers and page requests are read.
#include <string>

#include <rapidjson/document.h>

// The member's value when it is a number that fits a signed 32-bit int; otherwise -1.
int GetJsonInt(const rapidjson::Value& object, const std::string& key);
// The member's text when it is a string; otherwise "".
std::string GetJsonString(const rapidjson::Value& object, const std::string& key);
