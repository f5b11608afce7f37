#pragma once
// A page command's request; its members are read through JsonAccess.h.
#include <string>

#include <rapidjson/document.h>

// Parses the page's JSON (bounded nesting) and leaves its strings as ANSI text, as the handlers
// read them. The parse runs on UTF-8: in the ANSI code page a character's second byte may be a
// backslash, which JSON would take for an escape. False when it is no JSON object.
bool ParsePageRequest(const std::wstring& json, rapidjson::Document& request);

// An answer echoes the request's "taskId", and a call past the queue's bound is answered at once: a
// task id longer than this (in the ANSI code page), far beyond any a page makes, drops its call, so
// that the console never sends back what a flood sends it.
constexpr size_t kMaxTaskIdBytes = 16 * 1024;
