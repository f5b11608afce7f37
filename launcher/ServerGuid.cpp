#include "ServerGuid.h"

#include <cstdlib>
#include <ctime>

#include "Files.h"
#include "Guid.h"
#include "SettingsStore.h"

std::string GetServerGuid()
{
    static std::string cached;
    if (cached.empty()) {
        ReadSetting(cached, kServerGuidValue, false);
        if (cached.empty()) {
            cached = MakeGuidString();
            WriteSetting(kServerGuidValue, cached);
        }
    }
    return cached;
}

void StartupContextInit()
{
    srand(static_cast<unsigned>(time(nullptr)));
    GetExeDir();
    GetServerGuid();
}
