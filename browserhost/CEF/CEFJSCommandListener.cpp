#include "CEFJSCommandListener.h"

void CCEFJSCommandListener::Add(CefRefPtr<CCEF3Handler> client)
{
    if (!client)
        return;
    for (const CefRefPtr<CCEF3Handler>& listed : m_clients) {
        if (listed.get() == client.get())
            return;
    }
    m_clients.push_back(client);
}

size_t CCEFJSCommandListener::Erase(CCEF3Handler* client, CefRefPtr<CCEF3Handler>& removed)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->get() == client) {
            removed = *it;
            m_clients.erase(it);
            break;
        }
    }
    return m_clients.size();
}

CefRefPtr<CCEF3Handler> CCEFJSCommandListener::FindByBrowserId(int browserId) const
{
    for (const CefRefPtr<CCEF3Handler>& client : m_clients) {
        if (client->GetBrowserId() == browserId)
            return client;
    }
    return nullptr;
}
