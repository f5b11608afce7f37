#include "ExitReport.h"

#include <windows.h>

#include "WebApiClient.h"

namespace {
const int kHistoryWaits = 500;
const DWORD kHistoryWaitMs = 10;
}

unsigned __stdcall ExitReportThread(void* reportingHistory)
{
    const auto* inFlight = static_cast<const volatile uint8_t*>(reportingHistory);
    for (int waits = 0; inFlight && *inFlight; ++waits) {
        if (waits == kHistoryWaits)
            return 0;
        Sleep(kHistoryWaitMs);
    }
    GetWebApiClient().Logout();
    return 0;
}
