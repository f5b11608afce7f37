/*
 * Passes page calls to one consumer in arrival order, within a bound on their number and bytes.
 * TryPush() adds under m_lock and wakes WaitForCall(); BeginDispatch() takes the front call
 * together with a token of the shared work, which EndDispatch() gives back. The stop flag lives in
 * that work, so stopping it ends the queue too.
 */
#include "PageCallQueue.h"

#include <chrono>

namespace {

size_t CallBytes(const JsAsyncCall& call) { return call.args ? VariantListBytes(*call.args) : 0; }

}  // namespace

CPageCallQueue::CPageCallQueue(std::shared_ptr<CExitWaitedWork> work, size_t maxCalls, size_t maxBytes)
    : m_work(std::move(work)), m_maxCalls(maxCalls), m_maxBytes(maxBytes)
{
}

bool CPageCallQueue::TryPush(JsAsyncCall& call)
{
    const size_t bytes = CallBytes(call);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // m_bytes never passes m_maxBytes, so the subtraction cannot wrap, as adding a huge size
        // to m_bytes could. With 1024 allowed and 1000 held, 24 bytes still fit.
        if (m_calls.size() >= m_maxCalls || bytes > m_maxBytes - m_bytes) {
            return false;
        }
        m_bytes += bytes;
        m_calls.push_back(std::move(call));
    }
    m_changed.notify_all();
    return true;
}

bool CPageCallQueue::WaitForCall(DWORD waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(waitMs),
                       [this] { return m_work->IsStopped() || !m_calls.empty(); });
    return !m_work->IsStopped();
}

bool CPageCallQueue::BeginDispatch(JsAsyncCall& call)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_calls.empty()) {
        return false;
    }
    // The token comes before the pop, so a call refused by a stop stays queued.
    m_dispatch = m_work->Begin();
    if (!m_dispatch) {
        return false;
    }
    call = std::move(m_calls.front());
    m_calls.pop_front();
    m_bytes -= CallBytes(call);
    return true;
}

void CPageCallQueue::EndDispatch()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_dispatch.reset();
}

void CPageCallQueue::Stop()
{
    m_work->Stop();
    m_changed.notify_all();
}

bool CPageCallQueue::End(DWORD waitMs)
{
    Stop();
    return m_work->End(waitMs);
}

size_t CPageCallQueue::Size()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls.size();
}
