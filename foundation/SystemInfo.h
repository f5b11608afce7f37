#pragma once
// Facts about the local machine and the identities the console sends to its services.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Guid.h"
#include "NetAdapters.h"

// Total bytes of all fixed drives.
uint64_t GetFixedDisks();

// The name part of the operating-system name ("Microsoft Windows 7 " ...), empty when unknown.
std::string OsNamePart(DWORD major, DWORD minor, WORD suiteMask, BYTE productType, bool serverR2);
// Name part, "build " and the build, the service pack after a space, then " 64bit" or " 32bit".
std::string ComposeOsName(const std::string& namePart, DWORD build, const std::string& servicePack, bool is64Bit);
std::string GetOsName();

// The signature text os + disks + memory + mac + adapter name of the greatest MAC, hashed.
std::string PcSignOf(const std::string& osName, uint64_t disks, uint64_t memory, std::vector<AdapterInfo> adapters);
// Built anew at every call.
std::string MakePcSign();
std::string GetPcSign();

// Empty on failure.
std::string GetPcName();

bool FindChildProcess(const wchar_t* exeName, DWORD parentPid, DWORD* pid);
// "ms:s:m:h-d/m/y" of smss.exe's creation, empty when it cannot be read.
std::string GetSmssStartTime();

// The text hashed for a boot id: empty without gid or MAC.
std::string BootIdText(const char* gid, const std::string& mac, const std::string& smssStartTime);
// The first 16 digest characters, each as the %02X of its character code.
std::string BootIdOf(const std::string& text);
std::string GetBootId(const char* gid, std::string mac);

// 16 characters of A-Z and 0-9; reseeds rand() with the tick count.
std::string MakeRandomToken();
