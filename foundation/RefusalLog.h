#pragma once
// A bound's refusals in the log, at the pace of CRefusalReport.
#include "RefusalReport.h"

class CRefusalLog {
public:
    // what: the log line's tag, the refused thing and its bound.
    explicit CRefusalLog(const char* what) : m_what(what) {}
    CRefusalLog(const CRefusalLog&) = delete;
    CRefusalLog& operator=(const CRefusalLog&) = delete;

    void Refused();

private:
    const char* const m_what;
    CRefusalReport m_report;
};
