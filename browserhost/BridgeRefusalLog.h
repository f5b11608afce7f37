#pragma once
// The bridge's refusals and cuts of what a page sends, in the engine's log.
#include <cstddef>

void WriteBridgeRefusalLine(const char* what, size_t count);
