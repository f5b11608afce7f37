#pragma once
// Addresses a page's links lead to.
#include <string>

// The address href names on the page at base; empty when it cannot be resolved (a relative href on
// a page without a host, such as data: or about:blank).
std::wstring ResolveAddress(const std::wstring& base, const std::wstring& href);
// The code of a "javascript:" address, percent-decoded; false for any other address.
bool JavascriptCode(const std::wstring& address, std::wstring& code);
