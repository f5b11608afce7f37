/*
 * Expresses time limits as absolute tick counts, so successive steps can draw on one budget.
 */
#include "Deadline.h"

ULONGLONG DeadlineAfter(DWORD ms)
{
    return GetTickCount64() + ms;
}

DWORD MsUntil(ULONGLONG deadline)
{
    const ULONGLONG now = GetTickCount64();
    // Comparing first keeps the unsigned subtraction from wrapping once the deadline has passed.
    return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}
