#include "HandleGateServerBase.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

const std::chrono::milliseconds kTickInterval(1000);

// Process-wide and never destroyed, so a ticker still waking up at exit finds it.
struct TickerState {
    // Held around every tick; recursive, so an owner may stop its ticker from OnTick.
    std::recursive_mutex lock;
    std::condition_variable_any stopped;
    const CHandleGateServerBase* owner = nullptr;
    // Counts the tickers started, so a stopped one never resumes for a restarted owner.
    unsigned run = 0;
};

TickerState& Ticker()
{
    static TickerState* state = new TickerState;
    return *state;
}

} // namespace

bool CHandleGateServerBase::TickThread()
{
    TickerState& ticker = Ticker();
    std::unique_lock<std::recursive_mutex> hold(ticker.lock);
    if (ticker.owner)
        return false;
    ticker.owner = this;
    const unsigned run = ++ticker.run;
    while (!ticker.stopped.wait_for(hold, kTickInterval, [&] { return ticker.run != run; }))
        OnTick();
    return true;
}

void CHandleGateServerBase::StopTicker()
{
    TickerState& ticker = Ticker();
    std::lock_guard<std::recursive_mutex> hold(ticker.lock);
    if (ticker.owner != this)
        return;
    ticker.owner = nullptr;
    ++ticker.run;
    ticker.stopped.notify_all();
}
