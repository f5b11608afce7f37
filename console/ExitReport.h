#pragma once
// The sign-out that runs while the console cleans up at exit, after the history reports in flight.
#include <atomic>
#include <cstdint>

// How long the exit waits for the history reports in flight before it gives up the sign-out.
constexpr uint32_t kHistoryReportWaitMs = 5000;

// Waits until reportsInFlight (the main window's count of history reports under way; null: none)
// is 0 or GetTickCount64() reaches deadline; true when no report is under way any more.
bool WaitForHistoryReports(const std::atomic<int>* reportsInFlight, uint64_t deadline);

// reportsInFlight as above. Waits up to kHistoryReportWaitMs for the reports, then signs out;
// skips the sign-out when they do not end in time.
unsigned __stdcall ExitReportThread(void* reportsInFlight);
