#pragma once
// The browser clients whose creation was requested, in request order, each held by a counted
// reference so that a walk over a copy never reaches a freed client. Not locked itself: the
// manager guards it.
#include <vector>
#include "CEF3Handler.h"

class CCEFJSCommandListener {
public:
    // Ignores null and clients already listed.
    void Add(CefRefPtr<CCEF3Handler> client);
    // Removes the client; the reference leaves through removed, to be released outside the lock.
    // Returns the number of clients left.
    size_t Erase(CCEF3Handler* client, CefRefPtr<CCEF3Handler>& removed);
    // The first client whose browser has that id (0: a browser not created yet).
    CefRefPtr<CCEF3Handler> FindByBrowserId(int browserId) const;
    std::vector<CefRefPtr<CCEF3Handler>> Clients() const { return m_clients; }

private:
    std::vector<CefRefPtr<CCEF3Handler>> m_clients;
};
