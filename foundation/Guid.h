#pragma once
// A new GUID as text; apart from the machine facts, so that the launcher can make one without
// the console's process-wide objects.
#include <string>

// Upper-case GUID text without braces; empty on failure.
std::string MakeGuidString();
