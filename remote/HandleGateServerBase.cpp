#include "HandleGateServerBase.h"

#include <windows.h>

#include <atomic>

namespace {

const DWORD kTickIntervalMs = 1000;

std::atomic<bool> s_tickerRunning(false);

} // namespace

bool CHandleGateServerBase::TickThread()
{
    if (s_tickerRunning.exchange(true))
        return false;
    for (;;) {
        Sleep(kTickIntervalMs);
        OnTick();
    }
}
