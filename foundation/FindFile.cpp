#include "FindFile.h"

#include <shlwapi.h>

#include <cstdlib>
#include <ctime>

#include "TextConvert.h"

bool CFindFileBase::FindFiles(const std::string& dir)
{
    std::wstring wideDir;
    if (!AnsiToWide(dir, wideDir))
        return false;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((wideDir + L"\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;

    bool stopped = false;
    do {
        // A name without an exact narrow spelling is left out: its best-fit spelling would name
        // another file, "．．" under code page 1252 the parent folder.
        std::string name;
        if (data.cFileName[0] == L'.' || !WideToAnsiExact(data.cFileName, name))
            continue;
        std::string path = dir + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or link may lead outside the tree: never follow it.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                continue;
            path += "\\";
            stopped = OnFindDirectory(path) || FindFiles(path);
        } else {
            stopped = OnFindFile(path, data.nFileSizeLow);
        }
    } while (!stopped && FindNextFileW(find, &data));
    FindClose(find);
    return stopped;
}

bool CFindFileBase::OnFindDirectory(const std::string&)
{
    return false;
}

void CFindFileBase::Reserved1(DWORD, DWORD) {}

std::string CFindFileBase::Reserved2()
{
    return "";
}

namespace {

void RemoveAll(std::string& text, const std::string& part)
{
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

} // namespace

bool IsExpiredLogName(const std::string& fileName, int64_t referenceTime)
{
    std::string name = fileName;
    RemoveAll(name, ".log");
    RemoveAll(name, ".html");
    if (name.size() < 9)
        return false;

    std::string date = name.substr(name.size() - 8);
    struct tm day = {};
    day.tm_year = atoi(date.substr(0, 4).c_str()) - 1900;
    day.tm_mon = atoi(date.substr(4, 2).c_str()) - 1;
    day.tm_mday = atoi(date.substr(6, 2).c_str());
    day.tm_isdst = 0;
    int64_t midnight = _mktime64(&day);
    return midnight < referenceTime - 2592000;
}

bool CFileFileLog::OnFindFile(const std::string& path, DWORD)
{
    if (IsExpiredLogName(PathFindFileNameA(path.c_str()), m_referenceTime))
        DeleteFileA(path.c_str());
    return false;
}
