#include "SavedRegistryValues.h"

namespace {
const REGSAM kView = KEY_WOW64_64KEY;

class CKey {
public:
    CKey(const std::wstring& subKey, REGSAM access)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, access | kView, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~CKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};
}

CSavedRegistryValues::CSavedRegistryValues(std::wstring subKey, std::vector<std::wstring> names)
    : m_subKey(std::move(subKey))
{
    CKey key(m_subKey, KEY_QUERY_VALUE);
    for (std::wstring& name : names) {
        SavedValue value;
        value.name = std::move(name);
        DWORD bytes = 0;
        if (key.get() && RegQueryValueExW(key.get(), value.name.c_str(), nullptr, &value.type, nullptr,
                                          &bytes) == ERROR_SUCCESS) {
            value.data.resize(bytes);
            value.present = RegQueryValueExW(key.get(), value.name.c_str(), nullptr, &value.type,
                                             value.data.data(), &bytes) == ERROR_SUCCESS;
            value.data.resize(bytes);
        }
        m_values.push_back(std::move(value));
    }
}

CSavedRegistryValues::~CSavedRegistryValues() { Restore(); }

void CSavedRegistryValues::Restore() const
{
    CKey key(m_subKey, KEY_SET_VALUE);
    if (!key.get())
        return;
    for (const SavedValue& value : m_values) {
        if (value.present) {
            // Wine adds a terminating null to a text whose next byte is one: the copy ends in none.
            std::vector<BYTE> data(value.data);
            data.insert(data.end(), sizeof(wchar_t), 0xFF);
            RegSetValueExW(key.get(), value.name.c_str(), 0, value.type, data.data(),
                           static_cast<DWORD>(value.data.size()));
        } else
            RegDeleteValueW(key.get(), value.name.c_str());
    }
}
