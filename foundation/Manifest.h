#pragma once
// Reading the update manifest "TesselMgr.txt": an INI file with one section per file.
#include <string>
#include <vector>

// The value, or def when the profile function returns nothing; cut at 511 characters.
std::wstring ReadManifestValue(const std::wstring& section, const std::wstring& file, const std::wstring& key,
                               const std::wstring& def);
// Appends every section name in the file's order; returns their count.
int ReadManifestSections(const std::wstring& file, std::vector<std::wstring>& list);
// True when equal without regard to case.
bool CompareMd5Text(const std::wstring& a, const std::wstring& b);

struct ManifestEntry {
    std::wstring md5;
    std::wstring savePath;
    std::wstring version;
};

ManifestEntry ReadManifestEntry(const std::wstring& file, const std::wstring& section);
// False for a relative path that is empty, absolute, names a drive or a device, climbs out with
// "..", or has no exact spelling in the ANSI code page.
bool StaysInsideInstallDir(const std::wstring& relativePath);
// An md5 of exactly 32 characters and a save path that stays inside the installation directory.
bool IsValidEntry(const ManifestEntry& entry);
