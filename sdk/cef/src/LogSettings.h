#pragma once
// Where and from which severity the layer logs (set by CefInitialize).
#include <string>
#include "cef_app.h"

struct LogSettings {
    std::wstring file;
    cef_log_severity_t severity = LOGSEVERITY_DEFAULT;
};

LogSettings GetLogSettings();
void SetLogSettings(const CefSettings& settings);
