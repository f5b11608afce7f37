/*
 * Collects path and file helpers: locating the executable's folder, creating and deleting
 * directory trees, tidying paths, spotting device names and replacing a file through a staged
 * copy. Deletion first passes through IsEmptyOrDriveRoot, which refuses when in doubt.
 * CreateDirectoryTree relies on SkipRoot so that it does not try to create a drive or a network
 * share. ReplaceWithCopy builds on CopyAndFlush and renames only a complete copy, so a failure
 * leaves the target as it was.
 */
#include "Files.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <vector>

namespace {

// The longest path the wide file functions take.
const DWORD kLongPathChars = 32768;

// Index of the first character after the root: "\\server\share\", "X:\" or nothing.
size_t SkipRoot(const std::wstring& path)
{
    // For "\\srv\pub\x" the server ends at index 5 and the share at 9, so the result is 10. A path
    // without a backslash after the share is all root.
    if (path.compare(0, 2, L"\\\\") == 0) {
        size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos)
            return path.size();
        size_t share = path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share + 1;
    }
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return 3;
    return 0;
}

// An empty path names the current directory's drive root ("\*"); a root holds the whole drive.
bool IsEmptyOrDriveRoot(const std::string& dir)
{
    if (dir.empty())
        return true;
    // With the backslash "C:" means the root, not that drive's current directory. GetFullPathNameA
    // also resolves dots, so "C:\a\.." is recognised as "C:\".
    std::string asFolder = dir + "\\";
    DWORD length = GetFullPathNameA(asFolder.c_str(), 0, nullptr, nullptr);
    // A path that cannot be resolved is reported as a root, which makes DeleteDirectoryTree refuse
    // it.
    if (length == 0)
        return true;
    std::vector<char> full(length + 1, '\0');
    if (GetFullPathNameA(asFolder.c_str(), length + 1, full.data(), nullptr) == 0)
        return true;
    if (PathIsRootA(full.data()))
        return true;
    // "\\server\share\" is a root only without its closing backslash.
    PathRemoveBackslashA(full.data());
    return PathIsRootA(full.data()) != FALSE;
}

// Fullwidth forms and the superscript digits, read as the ASCII characters best fit makes of them.
wchar_t AsDeviceNameCharacter(wchar_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return static_cast<wchar_t>(c - 0xFF01 + L'!');
    switch (c) {
    case 0x00B9:
        return L'1';
    case 0x00B2:
        return L'2';
    case 0x00B3:
        return L'3';
    default:
        return c;
    }
}

// A bare file name gives ".", the current directory.
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// The copy gets normal attributes, so that it can be opened for the flush; its data is on the disk
// when this returns.
bool CopyAndFlush(const std::wstring& source, const std::wstring& copy)
{
    // FALSE allows overwriting, which is needed because the staged file already exists, empty.
    if (!CopyFileW(source.c_str(), copy.c_str(), FALSE) || !SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL))
        return false;
    // FlushFileBuffers needs a handle with write access.
    HANDLE file = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool flushed = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return flushed;
}

} // namespace

uint64_t GetTickCount64Compat()
{
    typedef ULONGLONG(WINAPI * TickCount64Function)();
    // Looked up once and kept. The GetTickCount fallback returns to 0 after about 49.7 days.
    static TickCount64Function tickCount64 =
        reinterpret_cast<TickCount64Function>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64"));
    if (tickCount64)
        return tickCount64();
    return GetTickCount();
}

std::string GetExeDir()
{
    // First reached during static initialisation, before any thread starts.
    static std::string directory;
    if (directory.empty()) {
        char path[1024] = {};
        GetModuleFileNameA(nullptr, path, sizeof(path));
        PathRemoveFileSpecA(path);
        char canonical[1024] = {};
        PathCombineA(canonical, path, "");
        directory = canonical;
    }
    return directory;
}

std::wstring PathBesideExe(const std::wstring& name)
{
    std::vector<wchar_t> buffer(kLongPathChars);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kLongPathChars);
    // A length equal to the buffer size means the path was cut; it is then treated as empty and
    // the function returns "".
    const std::wstring module(buffer.data(), length < kLongPathChars ? length : 0);
    const size_t slash = module.find_last_of(L'\\');
    return slash == std::wstring::npos ? L"" : module.substr(0, slash + 1) + name;
}

// Creates the last level only, so the parent must exist. A plain file of that name is deleted to
// make room, whereas CreateDirectoryTree gives up on one.
bool EnsureDirectory(const std::string& dir)
{
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        // DeleteFileA refuses read-only files.
        SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(dir.c_str());
    }
    return CreateDirectoryA(dir.c_str(), nullptr) != FALSE;
}

int CreateDirectoryTree(const std::wstring& path)
{
    // "C:\a\b\f.txt" creates "C:\a" and "C:\a\b" but not "f.txt"; a path ending in a backslash is
    // created whole.
    for (size_t slash = path.find(L'\\', SkipRoot(path)); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
        std::wstring part = path.substr(0, slash);
        // A doubled backslash yields a part ending in one, whose folder the previous round has
        // dealt with.
        if (part.empty() || part.back() == L'\\')
            continue;
        DWORD attributes = GetFileAttributesW(part.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return 0;
            continue;
        }
        // Another process may create the folder between the check and this call; that counts as
        // success.
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return 0;
    }
    return 1;
}

bool DeleteDirectoryTree(const std::string& dir)
{
    // An empty dir would turn the pattern below into "\*", the contents of the current drive's
    // root.
    if (IsEmptyOrDriveRoot(dir))
        return false;
    // A double-null-terminated list of one pattern: every entry of the directory.
    std::string pattern = dir + "\\*";
    std::vector<char> from(pattern.begin(), pattern.end());
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&operation);
    // RemoveDirectoryA succeeds only on an empty directory, so its result also shows whether the
    // shell call above cleared everything. A directory that does not exist gives false.
    return RemoveDirectoryA(dir.c_str()) != FALSE;
}

std::wstring CollapseBackslashes(std::wstring path)
{
    // One pass roughly halves a run of backslashes: 4 become 2, then 1. Five passes reduce a run
    // of up to 32 to one.
    for (int pass = 0; pass < 5; ++pass) {
        for (size_t at = path.find(L"\\\\"); at != std::wstring::npos; at = path.find(L"\\\\", at + 1))
            path.replace(at, 2, L"\\");
    }
    return path;
}

// Takes a single path component. The extension and the spaces before it do not count: "com1 .txt"
// is reduced to "com1" and matches, while "COM0" does not.
bool IsDeviceName(const std::wstring& part)
{
    std::wstring plain;
    for (wchar_t c : part)
        plain += AsDeviceNameCharacter(c);
    std::wstring stem = plain.substr(0, plain.find(L'.'));
    // If the stem is all spaces, find_last_not_of gives npos, npos + 1 is 0, and the whole stem is
    // erased.
    stem.erase(stem.find_last_not_of(L' ') + 1);
    if (stem.size() == 3) {
        for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
            if (_wcsicmp(stem.c_str(), device) == 0)
                return true;
        }
        return false;
    }
    if (stem.size() != 4 || stem[3] < L'1' || stem[3] > L'9')
        return false;
    std::wstring prefix = stem.substr(0, 3);
    return _wcsicmp(prefix.c_str(), L"COM") == 0 || _wcsicmp(prefix.c_str(), L"LPT") == 0;
}

bool ReplaceWithCopy(const std::wstring& source, const std::wstring& target)
{
    wchar_t staged[MAX_PATH] = {};
    // The staged file sits in the target's folder, so the later move stays on one volume and is a
    // rename. Passing 0 makes Windows pick a free name and create the file, which is why a failure
    // has to delete it.
    if (!GetTempFileNameW(FolderOf(target).c_str(), L"upd", 0, staged))
        return false;
    // The data is flushed before the rename, so the target's name is not handed to contents still
    // waiting in the cache.
    if (CopyAndFlush(source, staged) &&
        MoveFileExW(staged, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // DeleteFileW may change the last error, so it is saved and restored for the caller.
    DWORD error = GetLastError();
    DeleteFileW(staged);
    SetLastError(error);
    return false;
}
