#pragma once
// The launcher's start-up context: the identity "ServerGuid" in the settings store.
#include <string>

// Read from the settings store once, created with a new GUID when missing; cached for the process.
std::string GetServerGuid();
// Seeds rand(), caches the executable directory and makes sure "ServerGuid" exists.
void StartupContextInit();
