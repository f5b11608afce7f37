#include <winsock2.h>
#include <windows.h>

#include "CurlGlobal.h"
#include "Files.h"
#include "Launcher.h"
#include "LogWriter.h"
#include "ServerGuid.h"
#include "Settings.h"

namespace {

// After the log writer, which LogWriter.h takes for this file.
[[maybe_unused]] const bool s_startupContext = (StartupContextInit(), true);

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // libcurl for the run: the launcher has none of the console's process-wide objects.
    CCurlGlobal curl;
    CSystemLauncherEnvironment environment;
    return RunLauncher(environment, GetExeDir(), ReadInstalledSetting("UpdateServerUrl"));
}
