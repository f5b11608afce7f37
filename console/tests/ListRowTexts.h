#pragma once
// The rows of a netbar list as short texts, for comparing whole lists in tests.
#include <string>
#include <vector>

class NetbarServerList;

enum class RowMarks { kNone, kShown };

// "G:<id>" for a group row, the info text for an item row; with RowMarks::kShown, "+" after an
// expanded group and "-" after a hidden item. None for a missing list.
std::vector<std::wstring> RowTexts(NetbarServerList* list, RowMarks marks);
