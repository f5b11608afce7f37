#include "LoadingWindowOwner.h"

#include <algorithm>

uint64_t CLoadingWindowOwner::Request(LoadingKind kind)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back({++m_lastRequest, kind, 0});
    return m_lastRequest;
}

void CLoadingWindowOwner::Withdraw(uint64_t request)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [request](const WaitingRequest& waiting) { return waiting.request == request; }),
                    m_waiting.end());
}

UINT CLoadingWindowOwner::Opened(HWND window, LoadingKind kind)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hLoadingWnd = window;
    m_windowRequest = 0;
    auto served = std::find_if(m_waiting.begin(), m_waiting.end(),
                               [kind](const WaitingRequest& waiting) { return waiting.kind == kind; });
    if (served == m_waiting.end()) {
        return 0;
    }
    const UINT outcome = served->outcome;
    m_windowRequest = served->request;
    m_waiting.erase(served);
    return outcome;
}

void CLoadingWindowOwner::Closed(HWND window)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A window replaced by a newer one ends after it: the newer one stays.
    if (m_hLoadingWnd == window) {
        m_hLoadingWnd = nullptr;
        m_windowRequest = 0;
    }
}

HWND CLoadingWindowOwner::Settle(uint64_t request, UINT outcome)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (request != 0 && m_windowRequest == request) {
        // Closed by the operator, its modal loop may not have ended yet.
        return IsWindow(m_hLoadingWnd) ? m_hLoadingWnd : nullptr;
    }
    for (WaitingRequest& waiting : m_waiting) {
        if (waiting.request == request) {
            waiting.outcome = outcome;
        }
    }
    return nullptr;
}

HWND CLoadingWindowOwner::Current()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_hLoadingWnd;
}
