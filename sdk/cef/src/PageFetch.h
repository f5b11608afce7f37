#pragma once
// The document at an address: fetched over HTTP(S) with libcurl (TLS verified against
// the installation's CaBundle setting), or read from about:blank and
// data:text/html addresses; and the parts of it a page needs (title, inline scripts).
#include <string>
#include <vector>
#include "CookieManager.h"

struct PageDocument {
    int httpStatus = 0;
    int errorCode = 0;  // a cef_errorcode_t; 0 when the document arrived (whatever its status)
    std::wstring errorText;
    std::string body;   // UTF-8
};

void InitializeFetching();
// TID_IO. Pages over the network carry the cookies of the manager (none when null) and store the
// ones their answers set.
PageDocument FetchDocument(const std::wstring& url, CefRefPtr<CookieManagerImpl> cookies);
std::wstring DocumentTitle(const std::string& body);
std::vector<std::wstring> InlineScripts(const std::string& body);
