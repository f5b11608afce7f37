#include "BridgeRefusalLog.h"
#include "cef_logging.h"

void WriteBridgeRefusalLine(const char* what, size_t count)
{
    LOG(WARNING) << what << ": " << count << " since the last report";
}
