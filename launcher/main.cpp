#include <windows.h>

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
    CSystemLauncherEnvironment environment;
    return RunLauncher(environment, GetExeDir(), GetSettings().updateServerUrl);
}
