#include "LauncherCopyCheck.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "LogWriter.h"
#include "Manifest.h"
#include "Md5.h"
#include "TextConvert.h"

namespace {

// Owns a handle opened only to ask for the file's identity.
class CFileIdentity {
public:
    explicit CFileIdentity(const std::wstring& path)
        : m_file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        m_known = m_file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(m_file, &m_info);
    }
    ~CFileIdentity()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    CFileIdentity(const CFileIdentity&) = delete;
    CFileIdentity& operator=(const CFileIdentity&) = delete;

    // Case, "." elements, separators and short names all lead to the same identity.
    bool SameAs(const CFileIdentity& other) const
    {
        return m_known && other.m_known && m_info.dwVolumeSerialNumber == other.m_info.dwVolumeSerialNumber &&
               m_info.nFileIndexHigh == other.m_info.nFileIndexHigh &&
               m_info.nFileIndexLow == other.m_info.nFileIndexLow;
    }

private:
    HANDLE m_file;
    BY_HANDLE_FILE_INFORMATION m_info = {};
    bool m_known = false;
};

std::wstring WithBackslashes(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

} // namespace

bool LauncherCopyIsVerified(const std::wstring& updateDir, const std::wstring& copy)
{
    const std::wstring manifest = updateDir + L"\\TesselMgr.txt";
    const std::wstring digest = AnsiToWideString(Md5FileW(copy));
    const CFileIdentity copyIdentity(copy);
    std::vector<std::wstring> sections;
    ReadManifestSections(manifest, sections);
    for (const std::wstring& section : sections) {
        ManifestEntry entry = ReadManifestEntry(manifest, section);
        if (IsValidEntry(entry) && CompareMd5Text(entry.md5, digest) &&
            CFileIdentity(updateDir + L"\\" + WithBackslashes(entry.savePath)).SameAs(copyIdentity))
            return true;
    }
    WriteLogW(L"[TesselMgr]%s与TesselMgr.txt中的Md5不符，不替换升级程序", copy.c_str());
    return false;
}
