#pragma once
// Text protected with the Windows data-protection API for the current Windows user, carried as
// single-line Base64.
#include <string>

// "" on failure or for an empty text.
std::string ProtectForCurrentUser(const std::string& plain);
// false when the text is no Base64 or does not unprotect for this user; out is "" then.
bool UnprotectForCurrentUser(const std::string& base64, std::string& out);
