#pragma once
// Reports to the statistics server: each record is a query-like text sent as the path of an HTTP
// GET to port 8888 of the StatisticsHost setting; the server answers "ERROR_PUT_SUCCESS" once it
// has stored the record.
#include <windows.h>

#include <cstdint>
#include <string>

// What the console says about itself in its version, activity and crash reports, as read (ANSI).
struct ConsoleIdentity {
    std::string account;
    std::string ip;
    std::string mac;
    std::string pcName;
    std::string osName; // crash reports only
    std::string version;
};

// The "terminal" of a usage record: what the remote session went to.
const int kServerTerminal = 1;
const int kClientTerminal = 2;

// One remote session's usage record.
struct RemoteUsage {
    std::string gid;
    std::string mac;
    std::string pcName;
    std::string account;
    int terminal = kClientTerminal;
    std::string remoteType;
    std::string version;
    uint64_t durationMs = 0;
    bool started = false;
    std::string serverCode;
    bool copyOnly = false;
};

// "http://" + host + ":8888".
std::string StatisticsBase(const std::string& host);
// Delivers to the StatisticsHost setting; true exactly when the answer body is "ERROR_PUT_SUCCESS".
bool PutStatistics(const std::string& record);
bool PutStatisticsTo(const std::string& base, const std::string& record);

// The account, address, MAC, computer name and version of this console (the OS name when asked).
ConsoleIdentity CurrentConsoleIdentity(bool withOsName);
// The boot id every record carries: that of no gid and the URL-encoded MAC of this console.
std::string ConsoleBootId(const std::string& mac);
// "[code|address]" in lower-case hexadecimal.
std::string CrashReason(DWORD code, const void* address);

// Complete records; bootId is ConsoleBootId of this console's MAC.
std::string VersionInfoRecord(const ConsoleIdentity& identity, const std::string& bootId);
std::string ActivityRecord(const ConsoleIdentity& identity, const std::string& bootId, int64_t time);
std::string CrashRecord(const ConsoleIdentity& identity, const std::string& bootId, const std::string& reason,
                        int64_t time);
// Queued without the "opt=put&" prefix, which the statistics queue adds.
std::string RemoteUsageRecord(const RemoteUsage& usage, const std::string& bootId);

// False without sending when no account is remembered.
bool ReportVersionInfo();
bool ReportActivity();
// Runs inside the exception filter: up to three attempts, 5 s apart, whatever the account.
void ReportCrash(DWORD code, const void* address);

// Bodies of the report threads: the version report until it is delivered (5 minutes between tries);
// the activity report forever, 12 hours after a delivery and 5 minutes after a failure.
void VersionReportLoop();
void ActivityReportLoop();
