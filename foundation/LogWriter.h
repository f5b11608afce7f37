#pragma once
// The process's daily log file: "log\<exe base name><yyyymmdd>.log" beside the executable.
#include <windows.h>
#include <cstdio>
#include <string>

class CLogWriter {
public:
    static CLogWriter& Instance();

    // The log file path for that local date; a new date also runs the retention walk.
    std::string GetLogFilePath(const SYSTEMTIME& localNow);
    // One line: text with its control characters written as escapes ("\r", "\n", "\t", "\xHH"),
    // so that a logged value cannot end the line and forge another; line feeds that end text stay.
    void WriteLine(const char* text);
    // WriteLine with the time given, so date changes can be exercised.
    void WriteLineAt(const char* text, const SYSTEMTIME& localTime);

    const std::string& LogDirectory() const { return m_logDirectory; }
    const std::string& CurrentPath() const { return m_currentPath; }

    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

private:
    CLogWriter() = default;
    void Init();
    void Close();
    static void CloseAtExit();

    int m_prefixLength = 0;
    FILE* m_file = nullptr;
    std::string m_baseName;
    std::string m_exeName;
    std::string m_currentPath;
    std::string m_logDirectory;
    char m_linePrefix[128] = {};
    SYSTEMTIME m_cachedDate = {};
    CRITICAL_SECTION m_lock;
};

// Microsoft printf conventions: "%s" narrow, "%ws" wide. Cut at 2045 bytes.
void WriteLog(const char* format, ...);
// "%s" is wide. Cut at 2045 characters, converted with the thread's ANSI code page.
void WriteLogW(const wchar_t* format, ...);

// Every source file that logs holds its own pointer, so the writer exists before
// any of that file's static objects log.
namespace {
[[maybe_unused]] CLogWriter* const s_logWriter = &CLogWriter::Instance();
}
