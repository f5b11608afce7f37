#pragma once
// For tests that overwrite registry values the prefix keeps between programs: the values as they
// were are read when the object is made and put back when it goes (a value that was missing is
// deleted again), so the next test finds what was there before.
#include <windows.h>

#include <string>
#include <vector>

class CSavedRegistryValues {
public:
    // Values below HKEY_LOCAL_MACHINE\subKey, in the 64-bit view.
    CSavedRegistryValues(std::wstring subKey, std::vector<std::wstring> names);
    ~CSavedRegistryValues();
    CSavedRegistryValues(const CSavedRegistryValues&) = delete;
    CSavedRegistryValues& operator=(const CSavedRegistryValues&) = delete;

private:
    struct SavedValue {
        std::wstring name;
        bool present = false;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    void Restore() const;

    std::wstring m_subKey;
    std::vector<SavedValue> m_values;
};
