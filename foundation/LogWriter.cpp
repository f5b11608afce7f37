#include "LogWriter.h"

#include <shlwapi.h>

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "FindFile.h"

namespace {

const size_t kMaxLineBytes = 4096;
// A log call's text: at most 2045 characters (bytes of a narrow text), cut there when longer.
const int kMaxLogText = 2045;
const size_t kNarrowLogBufferBytes = 2048;
const size_t kWideLogBufferChars = kMaxLogText + 1;

bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// Length of the longest prefix of text within maxBytes that does not split a double-byte character.
size_t CutAtCharBoundary(const char* text, size_t length, size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    size_t end = 0;
    while (end < maxBytes) {
        size_t step = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[end])) ? 2 : 1;
        if (end + step > maxBytes)
            break;
        end += step;
    }
    return end;
}

// Writes control characters as escapes, so that no logged value (a peer's CR LF among them) can end
// its line and start another; line feeds that end the message (a format's own) stay, since no text
// follows them. In every ANSI code page a byte below 0x20, or 0x7F, is a character of its own,
// never the second byte of another.
std::string EscapeControlCharacters(const char* text)
{
    size_t end = strlen(text);
    while (end > 0 && text[end - 1] == '\n')
        --end;
    std::string escaped;
    for (size_t i = 0; i < end; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != 0x7F) {
            escaped += text[i];
        } else if (byte == '\r') {
            escaped += "\\r";
        } else if (byte == '\n') {
            escaped += "\\n";
        } else if (byte == '\t') {
            escaped += "\\t";
        } else {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02X", byte);
            escaped += hex;
        }
    }
    return escaped + (text + end);
}

} // namespace

CLogWriter& CLogWriter::Instance()
{
    // First reached during single-threaded static initialisation: a plain flag is enough.
    static CLogWriter* writer = nullptr;
    if (!writer) {
        writer = new CLogWriter();
        writer->Init();
        atexit(&CLogWriter::CloseAtExit);
    }
    return *writer;
}

void CLogWriter::CloseAtExit()
{
    Instance().Close();
}

void CLogWriter::Close()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    DeleteCriticalSection(&m_lock);
}

void CLogWriter::Init()
{
    InitializeCriticalSection(&m_lock);

    char path[512] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    const char* slash = strrchr(path, '\\');
    m_exeName = slash ? slash + 1 : path;
    if (m_exeName.size() > 25)
        m_exeName.resize(25);
    size_t dot = m_exeName.rfind('.');
    m_baseName = dot == std::string::npos ? m_exeName : m_exeName.substr(0, dot);

    PathRemoveFileSpecA(path);
    m_prefixLength = snprintf(m_linePrefix, sizeof(m_linePrefix), "%-25s %-8d ", m_exeName.c_str(),
                              static_cast<int>(GetCurrentProcessId()));

    m_logDirectory = std::string(path) + "\\log";
    DeleteFileA(m_logDirectory.c_str());
    CreateDirectoryA(m_logDirectory.c_str(), nullptr);
    m_logDirectory += "\\";

    SYSTEMTIME now;
    GetLocalTime(&now);
    m_currentPath = GetLogFilePath(now);
    m_file = fopen(m_currentPath.c_str(), "ab+");
}

std::string CLogWriter::GetLogFilePath(const SYSTEMTIME& localNow)
{
    static std::string keptPath;
    if (SameDate(localNow, m_cachedDate))
        return keptPath;

    m_cachedDate = localNow;
    char name[1024] = {};
    snprintf(name, sizeof(name), "%s%04d%02d%02d.log", m_baseName.c_str(), localNow.wYear, localNow.wMonth,
             localNow.wDay);
    keptPath = m_logDirectory + name;

    CFileFileLog retention(_time64(nullptr));
    retention.FindFiles(m_logDirectory);
    return keptPath;
}

void CLogWriter::WriteLine(const char* text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteLineAt(text, now);
}

void CLogWriter::WriteLineAt(const char* text, const SYSTEMTIME& t)
{
    char line[kMaxLineBytes] = {};
    memcpy(line, m_linePrefix, m_prefixLength);
    int header = snprintf(line + m_prefixLength, sizeof(line) - m_prefixLength,
                          "%-8d %4d-%02d-%02d %02d:%02d:%02d.%03d  ", static_cast<int>(GetCurrentThreadId()),
                          t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    size_t used = m_prefixLength + header;
    const std::string message = EscapeControlCharacters(text);
    size_t textLength = CutAtCharBoundary(message.c_str(), message.size(), kMaxLineBytes - used - 1);
    memcpy(line + used, message.c_str(), textLength);
    used += textLength;
    line[used++] = '\n';

    EnterCriticalSection(&m_lock);
    std::string path = GetLogFilePath(t);
    if (path != m_currentPath || !m_file) {
        if (m_file)
            fclose(m_file);
        m_currentPath = path;
        m_file = fopen(m_currentPath.c_str(), "ab+");
    }
    if (m_file) {
        fwrite(line, 1, used, m_file);
        fflush(m_file);
    }
    LeaveCriticalSection(&m_lock);
}

namespace {

int FormatAtMost(char* text, int count, const char* format, va_list args)
{
    return _vsnprintf(text, count, format, args);
}

int FormatAtMost(wchar_t* text, int count, const wchar_t* format, va_list args)
{
    return _vsnwprintf(text, count, format, args);
}

// Into a zeroed buffer with room for the cut's terminating null.
template <class Char, size_t Capacity>
void FormatLogText(Char (&text)[Capacity], const Char* format, va_list args)
{
    static_assert(Capacity > static_cast<size_t>(kMaxLogText), "no room for the terminating null");
    const int n = FormatAtMost(text, kMaxLogText, format, args);
    if (n < 0 || n >= kMaxLogText)
        text[kMaxLogText] = 0;
}

} // namespace

// Both take the writer through Instance(): static objects of other files may log before this file's
// own initialisers have run.
void WriteLog(const char* format, ...)
{
    if (!format)
        return;
    char text[kNarrowLogBufferBytes] = {};
    va_list args;
    va_start(args, format);
    FormatLogText(text, format, args);
    va_end(args);
    CLogWriter::Instance().WriteLine(text);
}

void WriteLogW(const wchar_t* format, ...)
{
    if (!format)
        return;
    wchar_t text[kWideLogBufferChars] = {};
    va_list args;
    va_start(args, format);
    FormatLogText(text, format, args);
    va_end(args);

    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return;
    std::string ansi(size, '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, &ansi[0], size, nullptr, nullptr);
    CLogWriter::Instance().WriteLine(ansi.c_str());
}
