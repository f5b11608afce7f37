#pragma once
// The process-wide foundation objects, built during static initialisation in a fixed order:
// log writer, system information, start-up context, libcurl, Windows Sockets.
// They end in reverse order at exit.
#include "NetAdapters.h"
#include "StartupContext.h"

extern CSystemInfo* g_systemInfo;
extern CStartupContext g_startupContext;

// libcurl's global initialisation, once per process; its cleanup runs at exit.
void EnsureCurlGlobalInit();

// True when the reported Windows Sockets version is exactly 1.1.
bool IsWinsockVersion11(WORD version);
// Whether Windows Sockets 1.1 stayed registered for this process.
bool WinsockAvailable();
