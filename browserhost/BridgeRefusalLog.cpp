#include "BridgeRefusalLog.h"
#include "cef_logging.h"

void CBridgeRefusalLog::Refused()
{
    if (size_t count = m_report.Refused())
        LOG(WARNING) << m_what << ": " << count << " since the last report";
}
