#include "Registry.h"

#include <vector>

namespace {

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);

// Reg* functions return their error and leave the last error alone.
bool Check(LONG status)
{
    if (status == ERROR_SUCCESS)
        return true;
    SetLastError(static_cast<DWORD>(status));
    return false;
}

REGSAM WithView(REGSAM access)
{
    return IsWow64() ? access | KEY_WOW64_64KEY : access;
}

class RegKey {
public:
    RegKey() = default;
    ~RegKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool Open(HKEY root, const std::wstring& subKey, REGSAM access)
    {
        return Check(RegOpenKeyExW(root, subKey.c_str(), 0, WithView(access), &m_key));
    }
    HKEY Get() const { return m_key; }
    HKEY* Receive() { return &m_key; }

private:
    HKEY m_key = nullptr;
};

bool WriteRegValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName, DWORD type,
                   const BYTE* data, DWORD size)
{
    CreateRegKey(subKey, root);
    RegKey key;
    if (!key.Open(root, subKey, KEY_WRITE))
        return false;
    if (!Check(RegSetValueExW(key.Get(), valueName.c_str(), 0, type, data, size)))
        return false;
    RegFlushKey(key.Get());
    return true;
}

} // namespace

bool IsWow64()
{
    static const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool CreateRegKey(const std::wstring& subKey, HKEY root)
{
    RegKey key;
    return Check(RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 WithView(KEY_ALL_ACCESS), nullptr, key.Receive(), nullptr));
}

bool ReadRegString(const std::wstring& valueName, const std::wstring& subKey, std::wstring& out)
{
    RegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, subKey, KEY_QUERY_VALUE))
        return false;
    DWORD size = 0;
    if (!Check(RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, &size)))
        return false;
    // Zero-filled and larger than the data, so text stored without its null still ends in one.
    std::vector<BYTE> buffer(static_cast<size_t>(size) * 3 + 10, 0);
    DWORD bufferSize = static_cast<DWORD>(buffer.size());
    if (!Check(RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, buffer.data(), &bufferSize)))
        return false;
    out = reinterpret_cast<const wchar_t*>(buffer.data());
    return true;
}

bool ReadRegDword(const std::wstring& subKey, const std::wstring& valueName, DWORD* out)
{
    if (!out)
        return Check(ERROR_INVALID_PARAMETER);
    RegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, subKey, KEY_QUERY_VALUE))
        return false;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (!Check(RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&value), &size)))
        return false;
    *out = value;
    return true;
}

bool WriteRegString(const std::wstring& data, const std::wstring& subKey, HKEY root, const std::wstring& valueName)
{
    // The registry stores a terminating null when one follows the data, so the characters go
    // into a buffer whose next character is not a null.
    std::vector<wchar_t> characters(data.begin(), data.end());
    characters.push_back(L'#');
    return WriteRegValue(root, subKey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(characters.data()),
                         static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

bool WriteRegDword(const std::wstring& subKey, const std::wstring& valueName, const DWORD* value)
{
    if (!value)
        return Check(ERROR_INVALID_PARAMETER);
    return WriteRegValue(HKEY_LOCAL_MACHINE, subKey, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(value),
                         sizeof(DWORD));
}
