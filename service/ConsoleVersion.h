#pragma once

// The console's own version, as its start line, "ver.ini" and crash dumps show it.
constexpr const char kConsoleVersion[] = "2.1.8.8";
