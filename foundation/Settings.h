#pragma once
// The installation's settings: "settings.ini" beside the executable, section [Tarvo],
// read once on first use.
#include <string>

struct TarvoSettings {
    std::string webServiceUrl;   // WebServiceUrl: web service base (https)
    std::string statisticsHost;  // StatisticsHost: statistics host (port 8888 is fixed)
    std::string gateHost;        // GateHost: gate server name
    std::string gateIp;          // GateIp: its fallback IPv4 address
    std::string relayHost;       // RelayHost: TightVNC relay name
    std::string relayIp;         // RelayIp: its fallback IPv4 address
    std::string updateServerUrl; // UpdateServerUrl: update-manifest server base (http or https)
    std::string accountUrl;      // AccountUrl: QR page, registration and password pages
    std::string portalUrl;       // PortalUrl: portal whose "/login" address ends the QR sign-in
    std::string productUrl;      // ProductUrl: product web site
    std::string helpUrl;         // HelpUrl
    std::string sharedKey;       // SharedKey: exactly 16 characters, else empty
    std::string caBundle;        // CaBundle: full path of a PEM file, or empty for the system store
};

const TarvoSettings& GetSettings();
// The settings of one INI file (GetSettings reads the installation's).
TarvoSettings LoadSettingsFrom(const std::string& iniPath);

// One value of the installation's settings, read on its own, so that a program that needs few of
// them (the launcher) logs nothing about the others; a missing value is logged.
std::string ReadInstalledSetting(const char* key);
// The 16-character shared key, or "" (logged) when the setting is missing or has another length.
// Never log the value. Read on first use, like the CA bundle.
const std::string& GetSharedKey();
// The CaBundle setting as a full path, or "" for the Windows certificate store.
const std::string& GetCaBundle();

// The bounds of one download: a slow or endless body must neither hold the caller nor fill the disk.
struct DownloadLimits {
    unsigned long timeLimitMs;        // DownloadTimeLimit (seconds): all attempts and their waits together
    unsigned long long sizeLimitBytes; // DownloadSizeLimit (megabytes): the largest body written
};
// The installation's, read on first use; a missing or unusable value (logged) keeps the built-in bound.
const DownloadLimits& GetDownloadLimits();
DownloadLimits LoadDownloadLimitsFrom(const std::string& iniPath);
