#include "Records.h"
#include <windows.h>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>
#include "LogSettings.h"
#include "cef_logging.h"
#include "cef_testing.h"

namespace {
// The events a process records without end (every process message is one, with its values) are
// kept newest first up to a bound: the oldest go.
const size_t kMaxRecordedEvents = 65536;
const size_t kMaxRecordedEventBytes = 8 * 1024 * 1024;

std::mutex g_recordLock;
std::deque<std::string> g_events;
size_t g_eventBytes = 0;
std::vector<std::string> g_violations;

const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}
}

const char* ThreadName(CefThreadId thread)
{
    switch (thread) {
    case TID_UI: return "UI";
    case TID_IO: return "IO";
    default: return "renderer";
    }
}

void RecordEvent(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_events.push_back(text);
    g_eventBytes += text.size();
    while (g_events.size() > kMaxRecordedEvents || g_eventBytes > kMaxRecordedEventBytes) {
        g_eventBytes -= g_events.front().size();
        g_events.pop_front();
    }
}

void RecordViolation(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_violations.push_back(text);
}

bool RequireThread(CefThreadId thread, const char* call)
{
    if (CefCurrentlyOn(thread))
        return true;
    RecordViolation(std::string(call) + " called off the " + ThreadName(thread) + " thread");
    return false;
}

std::vector<std::string> CefTestEvents()
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    return std::vector<std::string>(g_events.begin(), g_events.end());
}

std::vector<std::string> CefTestViolations()
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_violations;
}

void CefTestClearRecords()
{
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_events.clear();
    g_eventBytes = 0;
    g_violations.clear();
}

bool CefLogEnabled(int severity)
{
    LogSettings settings = GetLogSettings();
    if (settings.severity == LOGSEVERITY_DISABLE)
        return false;
    int minimum = settings.severity == LOGSEVERITY_DEFAULT ? LOGSEVERITY_INFO : settings.severity;
    return severity + LOGSEVERITY_INFO >= minimum;
}

namespace {
// One line of debug.log, in the engine's own form: "[MMDD/HHMMSS:SEVERITY:SOURCE(LINE)] text".
void AppendLogLine(const char* severity, const char* source, int line, const std::string& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char prefix[96];
    snprintf(prefix, sizeof(prefix), "[%02d%02d/%02d%02d%02d:%s:%s(%d)] ", now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, severity, source, line);
    std::lock_guard<std::mutex> guard(g_recordLock);
    FILE* out = _wfopen(GetLogSettings().file.c_str(), L"ab");
    if (!out)
        return;
    fprintf(out, "%s%s\n", prefix, text.c_str());
    fclose(out);
}
}

void CefLogWrite(int severity, const char* file, int line, const std::string& text)
{
    static const char* names[] = {"INFO", "WARNING", "ERROR"};
    const char* name = names[severity < 0 || severity > 2 ? 2 : severity];
    RecordEvent(std::string("log: ") + name + " " + BaseName(file) + ": " + text);
    AppendLogLine(name, BaseName(file), line, text);
}

void RecordConsoleMessage(const std::string& text)
{
    RecordEvent("console: " + text);
    // As the engine logs a page's console output (the source line is not known here).
    if (CefLogEnabled(0))
        AppendLogLine("INFO", "CONSOLE", 0, "\"" + text + "\"");
}
