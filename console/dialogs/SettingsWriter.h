#pragma once
// Where the sign-in dialog stores what it remembers: the settings store, or a test's stand-in
// whose writes can fail.
#include <string>

class ISettingsWriter {
public:
    virtual ~ISettingsWriter() = default;
    // True when the value was stored; a failed write leaves the stored value as it was.
    virtual bool Write(const std::wstring& name, const std::string& value) = 0;
};

// WriteSetting of the settings store.
ISettingsWriter& SettingsStoreWriter();
