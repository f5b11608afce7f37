#pragma once
// LOG(INFO) << ...; lines below the minimum severity (CefSettings::log_severity, INFO by default)
// are dropped; the others go to the log file (debug.log beside the executable by default).
#include <sstream>
#include <string>
#include "cef_base.h"

enum { CEF_LOG_INFO = 0, CEF_LOG_WARNING = 1, CEF_LOG_ERROR = 2 };

CEF_EXPORT bool CefLogEnabled(int severity);
CEF_EXPORT void CefLogWrite(int severity, const char* file, int line, const std::string& text);

class CefLogMessage {
public:
    CefLogMessage(const char* file, int line, int severity) : m_file(file), m_line(line), m_severity(severity) {}
    ~CefLogMessage()
    {
        if (CefLogEnabled(m_severity))
            CefLogWrite(m_severity, m_file, m_line, m_stream.str());
    }
    std::ostream& stream() { return m_stream; }

private:
    const char* m_file;
    int m_line;
    int m_severity;
    std::ostringstream m_stream;
};

#define LOG(severity) CefLogMessage(__FILE__, __LINE__, CEF_LOG_##severity).stream()
