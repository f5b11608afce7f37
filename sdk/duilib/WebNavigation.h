#pragma once
// What the WebBrowser stand-in does away from its window: one fetch on a thread of its own that
// posts a message when it is done, the meta refresh of a document, relative addresses, and the
// certificate file it trusts.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "WebFetch.h"

namespace DuiLib {

class CWebNavigation {
public:
    // Fetches url and posts message(serial, 0) to notify; about:blank arrives without a fetch.
    CWebNavigation(const std::string& url, HWND notify, UINT message, unsigned serial);
    // Cancels the transfer and waits for the thread.
    ~CWebNavigation();
    CWebNavigation(const CWebNavigation&) = delete;
    CWebNavigation& operator=(const CWebNavigation&) = delete;

    const std::string& Url() const { return m_url; }
    // After the message arrived: waits for the thread, then the result stays as it is.
    const WebPage& Result();

private:
    void Run(HWND notify, UINT message, unsigned serial);

    std::string m_url;
    WebFetchOptions m_options;
    std::atomic<bool> m_cancel{false};
    WebPage m_page;
    std::thread m_thread;
};

// <meta http-equiv="refresh" content="N"> or content="N; url=X": true with the delay in seconds
// (at most a day) and the target (empty: the page itself).
bool FindMetaRefresh(const std::string& body, int& seconds, std::string& target);

}  // namespace DuiLib
