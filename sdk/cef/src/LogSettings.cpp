#include "LogSettings.h"
#include <windows.h>
#include <mutex>

namespace {
std::mutex g_lock;
LogSettings g_settings;
bool g_set = false;

std::wstring DefaultLogFile()
{
    wchar_t path[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path);
    size_t slash = file.find_last_of(L"\\/");
    return file.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"debug.log";
}
}

LogSettings GetLogSettings()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_set) {
        g_settings.file = DefaultLogFile();
        g_set = true;
    }
    return g_settings;
}

void SetLogSettings(const CefSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_settings.file = settings.log_file.empty() ? DefaultLogFile() : settings.log_file.ToWString();
    g_settings.severity = settings.log_severity;
    g_set = true;
}
