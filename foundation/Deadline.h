#pragma once
// A bound on a whole piece of work that is spent over several steps.
#include <windows.h>

ULONGLONG DeadlineAfter(DWORD ms);
// The milliseconds left before deadline, 0 once it has passed.
DWORD MsUntil(ULONGLONG deadline);
