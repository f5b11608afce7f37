/*
 * Implements the helpers the tests share: log marks, scratch folders, whole-file access, waiting,
 * probe processes and zip archives. Waiting is done by polling, and probes report through a record
 * file, so RecordedCommandLine and StartedProbe both rest on WaitForFile.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <fstream>
#include <sstream>

#include "Files.h"
#include "LogWriter.h"

// Remembers the log's size in bytes; a log that does not exist yet counts as 0.
LogMark::LogMark() : m_size(ReadWholeFile(CLogWriter::Instance().CurrentPath()).size())
{
}

std::string LogMark::NewText() const
{
    std::string text = ReadWholeFile(CLogWriter::Instance().CurrentPath());
    // A log no longer than at the mark gives empty text; substr would throw if the start lay past
    // the end.
    return text.size() > m_size ? text.substr(m_size) : "";
}

std::string HelperPath(const std::string& exeName)
{
    return GetExeDir() + "\\" + exeName;
}

std::string FreshFolder(const std::string& name)
{
    std::string folder = GetExeDir() + "\\scratch-" + name;
    // Removes what an earlier run left, so old records cannot be mistaken for new ones.
    DeleteDirectoryTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool FileExists(const std::string& path)
{
    // Also true for a folder.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    // Counts only the pauses, not the time done() takes. With 200 ms it checks at 0, 50, 100 and
    // 150, and once more after the loop; with 0 it checks just once.
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

bool WaitForFile(const std::string& path, DWORD timeoutMs)
{
    return WaitUntil([&] { return FileExists(path); }, timeoutMs);
}

std::wstring RecordedCommandLine(const std::string& probePath)
{
    // The probe renames its record into place once written: it is whole when it appears.
    std::string record = probePath + ".cmdline";
    if (!WaitForFile(record, 10000))
        return L"";
    std::string bytes = ReadWholeFile(record);
    // Two bytes make one UTF-16 character.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

HANDLE StartProgram(const std::string& path, const std::string& args)
{
    std::string line = "\"" + path + "\" " + args;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The path is quoted inside the line because no separate program name is passed. The caller
    // must close the returned process handle.
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

HANDLE StartedProbe(const std::string& path)
{
    const std::string record = path + ".cmdline";
    // A record from an earlier start would end the wait before this process is ready.
    DeleteFileA(record.c_str());
    HANDLE process = StartProgram(path, "sleep 60000");
    if (process && !WaitForFile(record, 10000)) {
        // A probe that never reported is ended here, as the caller gets no handle to do it with.
        TerminateProcess(process, 0);
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

bool Ends(HANDLE process, DWORD timeoutMs)
{
    // The handle stays open and remains the caller's to close.
    return WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
}

void MakeZip(const std::string& path, const std::vector<ZipItem>& items)
{
    DeleteFileA(path.c_str());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zip);
    for (const ZipItem& item : items) {
        zip_fileinfo info = {};
        // The Windows attributes for a directory (0x10) and an ordinary archive file (0x20).
        info.external_fa = item.folder ? 0x10 : 0x20;
        // ASSERT_EQ returns from the function on failure, which is why MakeZip returns void. Bit
        // 11 of the flags marks the item name as UTF-8.
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip4_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                                  Z_DEFAULT_STRATEGY, nullptr, 0, 0, item.utf8 ? (1 << 11) : 0, 0));
        if (!item.content.empty())
            zipWriteInFileInZip(zip, item.content.data(), static_cast<unsigned>(item.content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}
