#pragma once
// Shared test plumbing: the day's log, helper programs beside the test executable, scratch folders.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// What the log gained since the mark was made, as GBK bytes.
class LogMark {
public:
    LogMark();
    std::string NewText() const;

private:
    size_t m_size;
};

// A helper program built beside the test executables.
std::string HelperPath(const std::string& exeName);
// An empty folder of that name below the test executable's directory.
std::string FreshFolder(const std::string& name);
bool FileExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);
// Waits up to timeoutMs for done() to hold; whether it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Waits up to timeoutMs for a file to appear.
bool WaitForFile(const std::string& path, DWORD timeoutMs);
// The command line a probe recorded in "<its path>.cmdline", as UTF-16.
std::wstring RecordedCommandLine(const std::string& probePath);
// Starts a program and returns its process handle (null on failure).
HANDLE StartProgram(const std::string& path, const std::string& args);
// Starts a copy of the probe that sleeps for a minute and returns once it runs: it records its
// command line after its modules are loaded, so its image path can be read. Null when it does not
// get that far within 10 s.
HANDLE StartedProbe(const std::string& path);
// Whether the process ends within timeoutMs.
bool Ends(HANDLE process, DWORD timeoutMs);

struct ZipItem {
    std::string name; // bytes as stored in the archive
    std::string content;
    bool folder = false;
    bool utf8 = false; // the name is UTF-8, and the archive says so
};

// Writes an archive with exactly these item names, hostile ones included (replacing any file there).
void MakeZip(const std::string& path, const std::vector<ZipItem>& items);
