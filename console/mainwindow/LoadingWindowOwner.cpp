#include "LoadingWindowOwner.h"

#include <algorithm>

uint64_t CLoadingWindowOwner::Request(LoadingKind kind)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back({++m_lastRequest, kind, {}});
    return m_lastRequest;
}

void CLoadingWindowOwner::Withdraw(uint64_t request)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [request](const PendingRequest& waiting) { return waiting.request == request; }),
                    m_waiting.end());
}

uint64_t CLoadingWindowOwner::Arrived(LoadingKind kind)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_windowRequest = 0;
    m_arrived = PendingRequest();
    auto carried = std::find_if(m_waiting.begin(), m_waiting.end(),
                                [kind](const PendingRequest& waiting) { return waiting.kind == kind; });
    if (carried != m_waiting.end()) {
        m_arrived = std::move(*carried);
        m_waiting.erase(carried);
    }
    return m_arrived.request;
}

LoadingOutcome CLoadingWindowOwner::Opened(HWND window, uint64_t request)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_hLoadingWnd = window;
    m_windowRequest = 0;
    if (request == 0 || request != m_arrived.request) {
        return LoadingOutcome();
    }
    m_windowRequest = request;
    LoadingOutcome outcome = std::move(m_arrived.outcome);
    m_arrived = PendingRequest();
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

HWND CLoadingWindowOwner::Settle(uint64_t request, const LoadingOutcome& outcome)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (request == 0) {
        return nullptr;
    }
    if (m_windowRequest == request) {
        // Closed by the operator, its modal loop may not have ended yet.
        return IsWindow(m_hLoadingWnd) ? m_hLoadingWnd : nullptr;
    }
    if (m_arrived.request == request) {
        m_arrived.outcome = outcome;
    }
    for (PendingRequest& waiting : m_waiting) {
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
