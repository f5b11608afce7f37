#pragma once
// What the layer records for tests, and the thread checks that feed its violations.
#include <string>
#include "cef_task.h"

void RecordEvent(const std::string& text);
void RecordViolation(const std::string& text);
// A page's console output: recorded, and written to debug.log as the engine does.
void RecordConsoleMessage(const std::string& text);
// "UI", "IO" or "renderer".
const char* ThreadName(CefThreadId thread);
// Records a violation naming the call when the current thread is not the given one.
bool RequireThread(CefThreadId thread, const char* call);
