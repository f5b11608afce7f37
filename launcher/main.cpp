#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

#include "Files.h"
#include "Launcher.h"
#include "LogWriter.h"
#include "ServerGuid.h"
#include "Settings.h"

namespace {

// After the log writer, which LogWriter.h takes for this file.
[[maybe_unused]] const bool s_startupContext = (StartupContextInit(), true);

// libcurl's global state for the run; the launcher has none of the console's process-wide objects.
class CCurlGlobal {
public:
    CCurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CCurlGlobal() { curl_global_cleanup(); }
    CCurlGlobal(const CCurlGlobal&) = delete;
    CCurlGlobal& operator=(const CCurlGlobal&) = delete;
};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    CCurlGlobal curl;
    CSystemLauncherEnvironment environment;
    return RunLauncher(environment, GetExeDir(), ReadInstalledSetting("UpdateServerUrl"));
}
