#include "Manifest.h"

#include <windows.h>

#include "Files.h"
#include "TextConvert.h"

namespace {

const DWORD kValueChars = 512;
const DWORD kSectionNamesChars = 65535;

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

} // namespace

std::wstring ReadManifestValue(const std::wstring& section, const std::wstring& file, const std::wstring& key,
                               const std::wstring& def)
{
    std::vector<wchar_t> buffer(kValueChars, L'\0');
    DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(), kValueChars,
                                            file.c_str());
    if (length == 0)
        return def;
    return std::wstring(buffer.data(), length);
}

int ReadManifestSections(const std::wstring& file, std::vector<std::wstring>& list)
{
    std::vector<wchar_t> buffer(kSectionNamesChars, L'\0');
    DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), kSectionNamesChars, file.c_str());
    int count = 0;
    for (const wchar_t* name = buffer.data(); name < buffer.data() + length && *name; name += wcslen(name) + 1) {
        list.push_back(name);
        ++count;
    }
    return count;
}

bool CompareMd5Text(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

ManifestEntry ReadManifestEntry(const std::wstring& file, const std::wstring& section)
{
    ManifestEntry entry;
    entry.md5 = ReadManifestValue(section, file, L"md5", L"");
    entry.savePath = ReadManifestValue(section, file, L"SavePath", L"");
    entry.version = ReadManifestValue(section, file, L"Version", L"");
    return entry;
}

bool StaysInsideInstallDir(const std::wstring& relativePath)
{
    // The launcher's file calls take the path in the ANSI code page: one that has no exact spelling
    // there would be checked here as one path and used as another ("．．＼" is "..\" under 1252).
    std::string spelled;
    if (relativePath.empty() || IsSeparator(relativePath[0]) || relativePath.find(L':') != std::wstring::npos ||
        !WideToAnsiExact(relativePath, spelled))
        return false;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t end = start;
        while (end < relativePath.size() && !IsSeparator(relativePath[end]))
            ++end;
        std::wstring part = relativePath.substr(start, end - start);
        if (part == L".." || IsDeviceName(part))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsValidEntry(const ManifestEntry& entry)
{
    return entry.md5.size() == 32 && StaysInsideInstallDir(entry.savePath);
}
