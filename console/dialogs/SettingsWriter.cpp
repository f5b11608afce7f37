/*
 * Passes writes made through ISettingsWriter on to WriteSetting, using one shared object without
 * state.
 */
#include "SettingsWriter.h"

#include "SettingsStore.h"

namespace {
class CSettingsStoreWriter : public ISettingsWriter {
public:
    bool Write(const std::wstring& name, const std::string& value) override { return WriteSetting(name, value); }
};
}

ISettingsWriter& SettingsStoreWriter()
{
    static CSettingsStoreWriter writer;
    return writer;
}
