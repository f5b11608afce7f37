#pragma once
// Row colours of the netbar lists (ARGB).
#include <windows.h>

constexpr DWORD kRowHighlightColour = 0xFFEDF1F5;
constexpr DWORD kRowHoverColour = 0xFFF5F7F9;
constexpr DWORD kRowPlainColour = 0xFFFFFFFF;
// The info text of a function entry once a counter has been written into it.
constexpr DWORD kCounterTextColour = 0xFFFF948F;

// Heights the list counts with when it scrolls to a row.
constexpr int kGroupRowExpandedHeight = 70;
constexpr int kGroupRowCollapsedHeight = 38;
constexpr int kItemRowHeight = 60;
