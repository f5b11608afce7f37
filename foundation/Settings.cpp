#include "Settings.h"

#include <windows.h>

#include "Files.h"
#include "LogWriter.h"

namespace {

const size_t kSharedKeyLength = 16;

std::string ReadValue(const std::string& iniPath, const char* key, bool required)
{
    char value[2048] = {};
    GetPrivateProfileStringA("Tarvo", key, "", value, sizeof(value), iniPath.c_str());
    if (required && value[0] == 0)
        WriteLog("[Settings] settings.ini has no value for %s", key);
    return value;
}

} // namespace

TarvoSettings LoadSettingsFrom(const std::string& iniPath)
{
    if (GetFileAttributesA(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        WriteLog("[Settings] %s not found: the online services are not configured", iniPath.c_str());

    TarvoSettings s;
    s.webServiceUrl = ReadValue(iniPath, "WebServiceUrl", true);
    s.statisticsHost = ReadValue(iniPath, "StatisticsHost", true);
    s.gateHost = ReadValue(iniPath, "GateHost", true);
    s.gateIp = ReadValue(iniPath, "GateIp", true);
    s.relayHost = ReadValue(iniPath, "RelayHost", true);
    s.relayIp = ReadValue(iniPath, "RelayIp", true);
    s.updateServerUrl = ReadValue(iniPath, "UpdateServerUrl", true);
    s.accountUrl = ReadValue(iniPath, "AccountUrl", true);
    s.portalUrl = ReadValue(iniPath, "PortalUrl", true);
    s.productUrl = ReadValue(iniPath, "ProductUrl", true);
    s.helpUrl = ReadValue(iniPath, "HelpUrl", true);
    s.sharedKey = ReadValue(iniPath, "SharedKey", true);
    if (!s.sharedKey.empty() && s.sharedKey.size() != kSharedKeyLength) {
        WriteLog("[Settings] SharedKey must be %d characters long; it is refused and nothing is encrypted",
                 static_cast<int>(kSharedKeyLength));
        s.sharedKey.clear();
    }
    std::string bundle = ReadValue(iniPath, "CaBundle", false);
    if (!bundle.empty()) {
        s.caBundle = GetExeDir() + "\\" + bundle;
        if (GetFileAttributesA(s.caBundle.c_str()) == INVALID_FILE_ATTRIBUTES)
            WriteLog("[Settings] CaBundle %s not found: TLS connections will be refused", s.caBundle.c_str());
    }
    return s;
}

const TarvoSettings& GetSettings()
{
    static const TarvoSettings settings = LoadSettingsFrom(GetExeDir() + "\\settings.ini");
    return settings;
}

const std::string& GetSharedKey()
{
    return GetSettings().sharedKey;
}
