#pragma once
// Explicit conversions between the ANSI code page, UTF-8 and UTF-16, and URL encoding.
#include <string>

// Single-step conversions take the input first; on failure out is left unchanged.
bool WideToAnsi(const std::wstring& in, std::string& out);
bool AnsiToWide(const std::string& in, std::wstring& out);
bool WideToUtf8(const std::wstring& in, std::string& out);
bool Utf8ToWide(const std::string& in, std::wstring& out);
// Two-step conversions take the output first.
bool AnsiToUtf8(std::string& out, const std::string& in);
bool Utf8ToAnsi(std::string& out, const std::string& in);
// Empty on failure.
std::wstring AnsiToWideString(const std::string& in);
// WideToAnsi only when the ANSI code page spells every character as it is, so that the narrow text
// says the same (the same file, the same user): a best-fit spelling ("．．＼" as "..\" under 1252, "¥" as "\" under 932)
// or a replacement character fails.
bool WideToAnsiExact(const std::wstring& in, std::string& out);

// Keeps A-Z a-z 0-9 * - . _ ~ and writes every other byte as %XX.
std::string UrlEncode(const std::string& text);
// UrlEncode of the ANSI text converted to UTF-8.
std::string UrlEncodeUtf8(const std::string& ansiText);
