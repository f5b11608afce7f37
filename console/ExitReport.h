#pragma once
// The sign-out that runs while the console cleans up at exit.
#include <cstdint>

// reportingHistory is the main window's in-flight flag of a history report (null: none).
// Waits up to 5 s for it to clear, then signs out; skips the sign-out when it never clears.
unsigned __stdcall ExitReportThread(void* reportingHistory);
