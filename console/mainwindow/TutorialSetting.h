#pragma once
// The settings store's value that says whether the first-run tutorial is still to show: absent or
// 1 shows it once, anything else not.
constexpr wchar_t kFirstRunValue[] = L"MgrFisrtRun";
