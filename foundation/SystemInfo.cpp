#include "SystemInfo.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Md5.h"
#include "ProcessWide.h"
#include "Processes.h"
#include "TextConvert.h"

namespace {

const BYTE kWorkstation = 1;

std::string Windows5Name(DWORD minor, WORD suiteMask, bool serverR2)
{
    if (minor == 0)
        return suiteMask == 2 ? "Microsoft Windows 2000 Advanced Server " : "Microsoft Windows 2000 ";
    if (minor == 1) {
        if (suiteMask == 0x40)
            return "Microsoft Windows XP Embedded ";
        if (suiteMask == 0x200)
            return "Microsoft Windows XP Home Edition ";
        return "Microsoft Windows XP Professional ";
    }
    if (minor != 2)
        return "";
    if (serverR2)
        return suiteMask == 0x2000 ? "Microsoft Windows Server 2003 R2 Storage Server " : "Microsoft Windows Server 2003 ";
    switch (suiteMask) {
    case 0x400: return "Microsoft Windows Server 2003 Web Edition ";
    case 0x4000: return "Microsoft Windows Server 2003 Compute Cluster Edition ";
    case 0x2000: return "Microsoft Windows Server 2003 Storage Server ";
    case 0x80: return "Microsoft Windows Server 2003 Datacenter Edition ";
    case 2: return "Microsoft Windows Server 2003 Enterprise Edition ";
    default: return "Microsoft Windows Server 2003 ";
    }
}

std::string Windows6Name(DWORD minor, WORD suiteMask, bool workstation)
{
    switch (minor) {
    case 0:
        if (workstation)
            return suiteMask == 0x200 ? "Microsoft Windows Vista Home " : "Microsoft Windows Vista ";
        if (suiteMask == 0x80)
            return "Microsoft Windows Server 2008 Datacenter Server ";
        return suiteMask == 2 ? "Microsoft Windows Server 2008 Enterprise " : "Microsoft Windows Server 2008 ";
    case 1: return workstation ? "Microsoft Windows 7 " : "Microsoft Windows Server 2008 R2 ";
    case 2: return workstation ? "Microsoft Windows 8 " : "Microsoft Windows Server 2012 ";
    case 3: return workstation ? "Microsoft Windows 8.1 " : "Microsoft Windows Server 2012 R2 ";
    default: return "";
    }
}

bool IsNative64Bit()
{
    typedef void(WINAPI * NativeInfoFunction)(LPSYSTEM_INFO);
    auto native = reinterpret_cast<NativeInfoFunction>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "GetNativeSystemInfo"));
    SYSTEM_INFO info = {};
    if (native)
        native(&info);
    else
        GetSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

uint64_t TotalPhysicalMemory()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::string FormatCreationTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return "";
    FILETIME local;
    SYSTEMTIME time;
    if (!FileTimeToLocalFileTime(&created, &local) || !FileTimeToSystemTime(&local, &time))
        return "";
    char text[64] = {};
    snprintf(text, sizeof(text), "%d:%d:%d:%d-%d/%d/%d", time.wMilliseconds, time.wSecond, time.wMinute, time.wHour,
             time.wDay, time.wMonth, time.wYear);
    return text;
}

} // namespace

uint64_t GetFixedDisks()
{
    char roots[1024] = {};
    DWORD length = GetLogicalDriveStringsA(sizeof(roots) - 1, roots);
    if (length == 0 || length >= sizeof(roots))
        return 0;
    uint64_t total = 0;
    for (const char* root = roots; *root; root += strlen(root) + 1) {
        if (GetDriveTypeA(root) != DRIVE_FIXED)
            continue;
        ULARGE_INTEGER available, bytes, freeBytes;
        if (GetDiskFreeSpaceExA(root, &available, &bytes, &freeBytes))
            total += bytes.QuadPart;
    }
    return total;
}

std::string OsNamePart(DWORD major, DWORD minor, WORD suiteMask, BYTE productType, bool serverR2)
{
    bool workstation = productType == kWorkstation;
    if (major == 5)
        return Windows5Name(minor, suiteMask, serverR2);
    if (major == 6)
        return Windows6Name(minor, suiteMask, workstation);
    if (major == 10)
        return workstation ? "Microsoft Windows 10 " : "Microsoft Windows Server 2016 ";
    return "";
}

std::string ComposeOsName(const std::string& namePart, DWORD build, const std::string& servicePack, bool is64Bit)
{
    std::string name = namePart + "build " + std::to_string(build);
    if (!servicePack.empty())
        name += " " + servicePack;
    return name + (is64Bit ? " 64bit" : " 32bit");
}

std::string GetOsName()
{
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    std::string namePart;
    std::string servicePack;
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) {
        namePart = OsNamePart(version.dwMajorVersion, version.dwMinorVersion, version.wSuiteMask,
                              version.wProductType, GetSystemMetrics(SM_SERVERR2) != 0);
        WideToAnsi(version.szCSDVersion, servicePack);
    }
    return ComposeOsName(namePart, version.dwBuildNumber, servicePack, IsNative64Bit());
}

std::string PcSignOf(const std::string& osName, uint64_t disks, uint64_t memory, std::vector<AdapterInfo> adapters)
{
    std::string mac;
    std::string adapterName;
    if (!adapters.empty()) {
        std::sort(adapters.begin(), adapters.end(),
                  [](const AdapterInfo& a, const AdapterInfo& b) { return a.mac > b.mac; });
        mac = adapters.front().mac;
        adapterName = adapters.front().adapterName;
    }
    return Md5String(osName + std::to_string(disks) + std::to_string(memory) + mac + adapterName);
}

std::string MakePcSign()
{
    uint64_t disks = GetFixedDisks();
    uint64_t memory = TotalPhysicalMemory();
    std::string os = GetOsName();
    std::vector<AdapterInfo> adapters;
    GetNetAdapters(*g_systemInfo, adapters);
    return PcSignOf(os, disks, memory, adapters);
}

std::string GetPcSign()
{
    return MakePcSign();
}

std::string GetPcName()
{
    char name[1024] = {};
    DWORD size = sizeof(name);
    return GetComputerNameA(name, &size) ? name : "";
}

bool FindChildProcess(const wchar_t* exeName, DWORD parentPid, DWORD* pid)
{
    CProcessSnapshot snapshot;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL found = snapshot.First(entry); found; found = snapshot.Next(entry)) {
        if (lstrcmpiW(entry.szExeFile, exeName) == 0 && entry.th32ParentProcessID == parentPid) {
            *pid = entry.th32ProcessID;
            return true;
        }
    }
    return false;
}

std::string GetSmssStartTime()
{
    DWORD system = 4;
    FindChildProcess(L"system", 0, &system);
    DWORD smss = 0;
    if (!FindChildProcess(L"smss.exe", system, &smss))
        system = 8;
    if (!FindChildProcess(L"smss.exe", system, &smss))
        return "";
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, smss);
    if (!process)
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, smss);
    if (!process)
        return "";
    std::string text = FormatCreationTime(process);
    CloseHandle(process);
    return text;
}

std::string BootIdText(const char* gid, const std::string& mac, const std::string& smssStartTime)
{
    if (!gid || mac.empty())
        return "";
    std::string bareMac = mac;
    bareMac.erase(std::remove(bareMac.begin(), bareMac.end(), '-'), bareMac.end());
    return std::string("g=") + gid + "m=" + bareMac + "t=" + smssStartTime;
}

std::string BootIdOf(const std::string& text)
{
    std::string digest = Md5Buffer(text.data(), static_cast<int>(text.size()));
    std::string id;
    char pair[3];
    for (size_t i = 0; i < 16 && i < digest.size(); ++i) {
        snprintf(pair, sizeof(pair), "%02X", static_cast<unsigned char>(digest[i]));
        id += pair;
    }
    return id;
}

std::string GetBootId(const char* gid, std::string mac)
{
    std::string smssStartTime = (gid && !mac.empty()) ? GetSmssStartTime() : "";
    return BootIdOf(BootIdText(gid, mac, smssStartTime));
}

std::string MakeRandomToken()
{
    srand(GetTickCount());
    std::string token;
    for (int i = 0; i < 16; ++i) {
        if (rand() % 3 != 0)
            token += static_cast<char>('A' + rand() % 26);
        else
            token += static_cast<char>('0' + rand() % 10);
    }
    return token;
}
