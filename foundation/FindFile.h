#pragma once
// Recursive directory walker and the log retention rule built on it.
#include <windows.h>
#include <cstdint>
#include <string>

class CFindFileBase {
public:
    // True when a callback stopped the walk; false when it ran to the end or dir cannot be listed.
    bool FindFiles(const std::string& dir);

    // True stops the whole walk.
    virtual bool OnFindFile(const std::string& path, DWORD sizeLow) = 0;
    // Called with a trailing "\" before the directory is entered; true stops the whole walk.
    virtual bool OnFindDirectory(const std::string& path);
    virtual void Reserved1(DWORD first, DWORD second);
    virtual std::string Reserved2();
};

// Deletes log files whose name ends in a date more than 30 days before the reference time.
class CFileFileLog : public CFindFileBase {
public:
    explicit CFileFileLog(int64_t referenceTime) : m_referenceTime(referenceTime) {}
    bool OnFindFile(const std::string& path, DWORD sizeLow) override;

private:
    int64_t m_referenceTime;
};

// True when a log file name (".log" and ".html" removed) counts as older than 30 days.
bool IsExpiredLogName(const std::string& fileName, int64_t referenceTime);
