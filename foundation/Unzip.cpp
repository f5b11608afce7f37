#include "Unzip.h"

#include <windows.h>
#include <shlobj.h>

#include <minizip/unzip.h>
// After unzip.h, which it needs.
#include <minizip/iowin32.h>

#include <vector>

#include "Files.h"

namespace {

const unsigned long kDirectoryAttribute = 0x10;
const unsigned long kUtf8NameFlag = 1 << 11;
const int kWriteFailed = -3;

bool FolderCreated(int result)
{
    return result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS || result == ERROR_ALREADY_EXISTS;
}

int CreateFolderTree(const std::wstring& path)
{
    return SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
}

std::wstring ItemName(const std::vector<char>& raw, const unz_file_info64& info)
{
    UINT codePage = (info.flag & kUtf8NameFlag) ? CP_UTF8 : CP_ACP;
    int length = MultiByteToWideChar(codePage, 0, raw.data(), -1, nullptr, 0);
    if (length <= 0)
        return L"";
    std::vector<wchar_t> wide(length);
    MultiByteToWideChar(codePage, 0, raw.data(), -1, wide.data(), length);
    return wide.data();
}

int ExtractCurrentItem(unzFile archive, const std::wstring& target)
{
    int result = unzOpenCurrentFile(archive);
    if (result != UNZ_OK)
        return result;
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        unzCloseCurrentFile(archive);
        return kWriteFailed;
    }
    char chunk[16384];
    int read;
    while ((read = unzReadCurrentFile(archive, chunk, sizeof(chunk))) > 0) {
        DWORD written = 0;
        if (!WriteFile(file, chunk, read, &written, nullptr) || written != static_cast<DWORD>(read)) {
            read = kWriteFailed;
            break;
        }
    }
    CloseHandle(file);
    int closed = unzCloseCurrentFile(archive);
    if (read < 0)
        return read;
    return closed;
}

int ExtractItem(unzFile archive, const std::wstring& destDir)
{
    unz_file_info64 info = {};
    int result = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    std::vector<char> rawName(info.size_filename + 1, '\0');
    result = unzGetCurrentFileInfo64(archive, &info, rawName.data(), static_cast<uLong>(rawName.size()), nullptr, 0,
                                     nullptr, 0);
    if (result != UNZ_OK)
        return result;
    std::wstring relative;
    if (!SafeItemPath(ItemName(rawName, info), relative))
        return kUnzipRefusedName;
    std::wstring target = destDir + L"\\" + relative;
    if (info.external_fa & kDirectoryAttribute) {
        int created = CreateFolderTree(target);
        return FolderCreated(created) ? UNZ_OK : created;
    }
    size_t slash = target.find_last_of(L'\\');
    std::wstring folder = target.substr(0, slash);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        CreateFolderTree(folder);
    result = ExtractCurrentItem(archive, target);
    if (result != UNZ_OK)
        OutputDebugStringA("解压文件发生失败UnzipItem( hz, i, ze.name, 0, ZIP_FILENAME ) != ZR_OK ");
    return result;
}

} // namespace

bool SafeItemPath(const std::wstring& name, std::wstring& relative)
{
    if (name.empty() || name.find(L':') != std::wstring::npos || name[0] == L'/' || name[0] == L'\\')
        return false;
    std::vector<std::wstring> parts;
    std::wstring part;
    for (size_t at = 0; at <= name.size(); ++at) {
        wchar_t c = at < name.size() ? name[at] : L'/';
        if (c != L'/' && c != L'\\') {
            part += c;
            continue;
        }
        if (IsDeviceName(part))
            return false;
        if (part == L"..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    }
    if (parts.empty())
        return false;
    relative.clear();
    for (const std::wstring& kept : parts)
        relative += (relative.empty() ? L"" : L"\\") + kept;
    return true;
}

int UnzipToDirectory(const std::wstring& zipPath, const std::wstring& destDir)
{
    if (zipPath.empty() || destDir.empty())
        return -1;
    if (!FolderCreated(CreateFolderTree(destDir)))
        return -1;
    zlib_filefunc64_def files;
    fill_win32_filefunc64W(&files);
    unzFile archive = unzOpen2_64(zipPath.c_str(), &files);
    if (!archive)
        return -1;
    unz_global_info64 global = {};
    int result = unzGetGlobalInfo64(archive, &global);
    if (result == UNZ_OK && global.number_entry == 0)
        result = -1;
    for (ZPOS64_T index = 0; result == UNZ_OK && index < global.number_entry; ++index) {
        if (index > 0)
            result = unzGoToNextFile(archive);
        if (result == UNZ_OK)
            result = ExtractItem(archive, destDir);
    }
    unzClose(archive);
    return result;
}
