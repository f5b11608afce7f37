#include "Settings.h"

#include <windows.h>

#include "Files.h"
#include "LogWriter.h"

namespace {

const size_t kSharedKeyLength = 16;

// Update packages are several megabytes: ten minutes is 8 KB/s for a 5 MB package.
const unsigned long kDefaultDownloadTimeLimitSeconds = 10 * 60;
const unsigned long kMaxDownloadTimeLimitSeconds = 24 * 60 * 60;
const unsigned long kDefaultDownloadSizeLimitMegabytes = 256;
const unsigned long kMaxDownloadSizeLimitMegabytes = 4096;
const unsigned long long kBytesPerMegabyte = 1024 * 1024;

std::string ReadValue(const std::string& iniPath, const char* key, bool required)
{
    char value[2048] = {};
    GetPrivateProfileStringA("Tarvo", key, "", value, sizeof(value), iniPath.c_str());
    if (required && value[0] == 0)
        WriteLog("[Settings] settings.ini has no value for %s", key);
    return value;
}

std::string InstalledIni()
{
    return GetExeDir() + "\\settings.ini";
}

// Every value but the shared key and the CA bundle, which are read on their own.
TarvoSettings LoadValuesFrom(const std::string& iniPath)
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
    return s;
}

std::string SharedKeyFrom(const std::string& iniPath)
{
    std::string key = ReadValue(iniPath, "SharedKey", true);
    if (!key.empty() && key.size() != kSharedKeyLength) {
        WriteLog("[Settings] SharedKey must be %d characters long; it is refused and nothing is encrypted",
                 static_cast<int>(kSharedKeyLength));
        key.clear();
    }
    return key;
}

std::string CaBundleFrom(const std::string& iniPath)
{
    std::string bundle = ReadValue(iniPath, "CaBundle", false);
    if (bundle.empty())
        return "";
    bundle = GetExeDir() + "\\" + bundle;
    if (GetFileAttributesA(bundle.c_str()) == INVALID_FILE_ATTRIBUTES)
        WriteLog("[Settings] CaBundle %s not found: TLS connections will be refused", bundle.c_str());
    return bundle;
}

// An optional whole number from 1 to maxValue; anything else keeps fallback and is logged.
unsigned long BoundFrom(const std::string& iniPath, const char* key, unsigned long fallback, unsigned long maxValue)
{
    const std::string text = ReadValue(iniPath, key, false);
    if (text.empty())
        return fallback;
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > maxValue) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > maxValue) {
        WriteLog("[Settings] %s must be a whole number from 1 to %lu; the built-in %lu is kept", key, maxValue,
                 fallback);
        return fallback;
    }
    return value;
}

} // namespace

TarvoSettings LoadSettingsFrom(const std::string& iniPath)
{
    TarvoSettings s = LoadValuesFrom(iniPath);
    s.sharedKey = SharedKeyFrom(iniPath);
    s.caBundle = CaBundleFrom(iniPath);
    return s;
}

const TarvoSettings& GetSettings()
{
    static const TarvoSettings settings = [] {
        TarvoSettings s = LoadValuesFrom(InstalledIni());
        s.sharedKey = GetSharedKey();
        s.caBundle = GetCaBundle();
        return s;
    }();
    return settings;
}

std::string ReadInstalledSetting(const char* key)
{
    return ReadValue(InstalledIni(), key, true);
}

const std::string& GetSharedKey()
{
    static const std::string key = SharedKeyFrom(InstalledIni());
    return key;
}

const std::string& GetCaBundle()
{
    static const std::string bundle = CaBundleFrom(InstalledIni());
    return bundle;
}

DownloadLimits LoadDownloadLimitsFrom(const std::string& iniPath)
{
    DownloadLimits limits;
    limits.timeLimitMs = BoundFrom(iniPath, "DownloadTimeLimit", kDefaultDownloadTimeLimitSeconds,
                                   kMaxDownloadTimeLimitSeconds) * 1000;
    limits.sizeLimitBytes = BoundFrom(iniPath, "DownloadSizeLimit", kDefaultDownloadSizeLimitMegabytes,
                                      kMaxDownloadSizeLimitMegabytes) * kBytesPerMegabyte;
    return limits;
}

const DownloadLimits& GetDownloadLimits()
{
    static const DownloadLimits limits = LoadDownloadLimitsFrom(InstalledIni());
    return limits;
}
