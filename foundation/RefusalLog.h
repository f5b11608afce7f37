#pragma once
// A bound's refusals in a log, at the pace of CRefusalReport. Header only, as CRefusalReport: the
// browser host library writes its lines through the engine's log.
#include "RefusalReport.h"

class CRefusalLog {
public:
    // Writes one line: the refused thing and its bound, and the refusals since the last line.
    using LineWriter = void (*)(const char* what, size_t count);

    // what: the log line's tag, the refused thing and its bound.
    CRefusalLog(const char* what, LineWriter write) : m_what(what), m_write(write) {}
    CRefusalLog(const CRefusalLog&) = delete;
    CRefusalLog& operator=(const CRefusalLog&) = delete;

    void Refused()
    {
        if (const size_t count = m_report.Refused()) {
            m_write(m_what, count);
        }
    }

private:
    const char* const m_what;
    const LineWriter m_write;
    CRefusalReport m_report;
};

// The console's lines, in its log (LogWriter).
void WriteRefusalLine(const char* what, size_t count);
