#include "RefusalLog.h"

#include "LogWriter.h"

void CRefusalLog::Refused()
{
    if (const size_t count = m_report.Refused()) {
        WriteLog("%s: %lu refused since the last report", m_what, static_cast<unsigned long>(count));
    }
}
