#pragma once

// The console's own version: its start line, crash dumps, statistics records and the self-update's
// comparison use this text, not the executable's version resource.
constexpr const char kConsoleVersion[] = "2.1.8.8";
