#pragma once
// When a bound that refuses gets a log line: a flood of refusals must not flood the log too. The
// first refusal gets one at once, then one every 10 s at most, counting the refusals since the last.
// Header only: the browser host library, which writes its lines through the engine's log, uses it too.
#include <windows.h>

#include <cstddef>
#include <mutex>

class CRefusalReport {
public:
    // Counts one refusal: how many a line due now reports, 0 when none is due.
    size_t Refused()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_unreported;
        const ULONGLONG now = GetTickCount64();
        if (m_reported && now - m_lastLine < kLineEveryMs) {
            return 0;
        }
        m_reported = true;
        m_lastLine = now;
        const size_t count = m_unreported;
        m_unreported = 0;
        return count;
    }

private:
    static constexpr ULONGLONG kLineEveryMs = 10000;

    std::mutex m_lock;
    size_t m_unreported = 0;
    bool m_reported = false;
    ULONGLONG m_lastLine = 0;
};
