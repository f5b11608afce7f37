#include "RefusalLog.h"

#include "LogWriter.h"

void WriteRefusalLine(const char* what, size_t count)
{
    WriteLog("%s: %lu refused since the last report", what, static_cast<unsigned long>(count));
}
