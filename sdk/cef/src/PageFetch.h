#pragma once
// The document at an address: fetched over HTTP(S) with libcurl (TLS verified against
// the installation's CaBundle setting), or read from about:blank and
// data:text/html addresses; and the parts of it a page needs (title, inline scripts).
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include "CookieManager.h"

struct PageDocument {
    int httpStatus = 0;
    int errorCode = 0;  // a cef_errorcode_t; 0 when the document arrived (whatever its status)
    std::wstring errorText;
    std::string body;   // UTF-8
};

// Set when what the fetches of a page are for has gone (the page was left, its browser closed): a
// transfer under way ends at its next progress call, one not started yet before it connects.
using FetchCancel = std::shared_ptr<std::atomic<bool>>;
FetchCancel NewFetchCancel();
void CancelFetches(const FetchCancel& cancel);

// CefInitialize; fetches may start.
void InitializeFetching();
// CefShutdown: the transfer under way is cancelled and none starts any more.
void StopFetching();
// TID_IO. Pages over the network carry the cookies of the manager (none when null) and store the
// ones their answers set; a cancelled fetch fails with ERR_ABORTED.
PageDocument FetchDocument(const std::wstring& url, CefRefPtr<CookieManagerImpl> cookies, const FetchCancel& cancel);
std::wstring DocumentTitle(const std::string& body);
std::vector<std::wstring> InlineScripts(const std::string& body);
