#include "ExitReport.h"

#include <windows.h>

#include "WebApiClient.h"

namespace {
const DWORD kHistoryPollMs = 10;
}

bool WaitForHistoryReports(const std::atomic<int>* reportsInFlight, uint64_t deadline)
{
    while (reportsInFlight && *reportsInFlight > 0) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kHistoryPollMs);
    }
    return true;
}

unsigned __stdcall ExitReportThread(void* reportsInFlight)
{
    if (WaitForHistoryReports(static_cast<const std::atomic<int>*>(reportsInFlight),
                              GetTickCount64() + kHistoryReportWaitMs))
        GetWebApiClient().Logout();
    return 0;
}
