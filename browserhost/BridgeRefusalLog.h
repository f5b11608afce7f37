#pragma once
// A bound of the bridge that refuses or cuts what a page sends, in the engine's log at the pace of
// CRefusalReport.
#include "RefusalReport.h"

class CBridgeRefusalLog {
public:
    // what: the refused thing and its bound, as the log line names them.
    explicit CBridgeRefusalLog(const char* what) : m_what(what) {}
    CBridgeRefusalLog(const CBridgeRefusalLog&) = delete;
    CBridgeRefusalLog& operator=(const CBridgeRefusalLog&) = delete;

    void Refused();

private:
    const char* const m_what;
    CRefusalReport m_report;
};
