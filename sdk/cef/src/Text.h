#pragma once
// Text conversions of the layer: UTF-8 and the engine's CESU-8 against UTF-16.
#include <string>

std::wstring Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::wstring& text);
// The script engine keeps strings as CESU-8: every UTF-16 unit on its own, so surrogates survive.
std::string Utf16ToCesu8(const std::wstring& text);
std::wstring Cesu8ToUtf16(const char* data, size_t size);
