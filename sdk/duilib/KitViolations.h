#pragma once
// Uses of the kit that the real components would not survive (a WebBrowser control living
// on a thread without OLE), recorded for tests instead of crashing.
#include <string>
#include <vector>

namespace DuiLib {

void RecordViolation(const std::wstring& what);
std::vector<std::wstring> Violations();
void ClearViolations();

}  // namespace DuiLib
