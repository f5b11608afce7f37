/*
 * Builds the text records about this console's version, activity and crashes and about remote
 * sessions, and sends the first three kinds by HTTP GET. CurrentConsoleIdentity gathers the
 * values, a record function lays them out through CRecord in a fixed member order, and
 * PutStatistics sends the text and judges the answer. Remote usage records are just built here,
 * for the statistics queue to send. The two loops repeat the version and activity reports; they
 * keep nothing between tries, so each try reads the identity afresh.
 */
#include "Statistics.h"

#include <cstdio>
#include <ctime>

#include "ConsoleVersion.h"
#include "Http.h"
#include "LogWriter.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "StartupContext.h"
#include "SystemInfo.h"
#include "TextConvert.h"

namespace {
// Compared with the whole answer body, so even an added line break counts as a failed delivery.
const char kDelivered[] = "ERROR_PUT_SUCCESS";
const char kReporter[] = "控制台";
const DWORD kRetryAfterFailureMs = 300000;
const DWORD kActivityIntervalMs = 43200000;
const DWORD kCrashRetryMs = 5000;
const int kCrashAttempts = 3;

// Appends "&name=value" (the first member without "&").
class CRecord {
public:
    // The first member follows "data=" directly: queue "tarvo_active" with mac=1 and then ver=2
    // gives "mq=tarvo_active&data=mac=1&ver=2".
    explicit CRecord(const char* queue) : m_text(std::string("mq=") + queue + "&data=") {}
    // Values go in verbatim, so a caller must encode beforehand whatever can hold "&" or another
    // reserved character. Chained calls fix the order of the members.
    CRecord& Add(const char* name, const std::string& value)
    {
        if (!m_first)
            m_text += "&";
        m_first = false;
        m_text += std::string(name) + "=" + value;
        return *this;
    }
    std::string Text() const { return m_text; }
    std::string Put() const { return "opt=put&" + m_text; }

private:
    std::string m_text;
    bool m_first = true;
};

std::string Decimal(int64_t value)
{
    return std::to_string(static_cast<long long>(value));
}

// The leading members shared by the console's own reports.
CRecord& AddIdentity(CRecord& record, const ConsoleIdentity& identity, const std::string& bootId)
{
    return record.Add("trv_gid", "")
        .Add("mac", UrlEncodeUtf8(identity.mac))
        .Add("pcname", UrlEncodeUtf8(identity.pcName))
        .Add("trv_bootid", bootId);
}

// The activity and crash reports name the terminal before the account, unlike the version report.
CRecord& AddTerminalFirst(CRecord& record, const ConsoleIdentity& identity)
{
    return record.Add("terminal", "1")
        .Add("mobile", UrlEncodeUtf8(identity.account))
        .Add("ServerCode", "")
        .Add("ip", UrlEncodeUtf8(identity.ip));
}

std::string ReadAccount()
{
    std::string account;
    ReadSetting(account, kAccountValue, false);
    return account;
}

void LogOutcome(const char* what, bool delivered)
{
    WriteLog(delivered ? "%s发送%s信息成功:%d" : "%s发送%s信息失败:%d", kReporter, what, 1);
}

// Builds and delivers a version or activity report; nothing is sent without an account.
template <typename Build>
bool ReportWithAccount(const char* what, Build build)
{
    // Read on each call, so that a later try can pick up an account remembered since. Without an
    // account the result is the same false as for a failed delivery, which makes the loops wait 5
    // minutes and ask again, but no outcome is logged.
    const ConsoleIdentity identity = CurrentConsoleIdentity(false);
    if (identity.account.empty())
        return false;
    const bool delivered = PutStatistics(build(identity, ConsoleBootId(identity.mac)));
    LogOutcome(what, delivered);
    return delivered;
}
}

std::string ConsoleBootId(const std::string& mac)
{
    // The MAC is passed in the same URL-encoded form in which the records carry it.
    return GetBootId("", UrlEncodeUtf8(mac));
}

std::string StatisticsBase(const std::string& host)
{
    return "http://" + host + ":8888";
}

bool PutStatisticsTo(const std::string& base, const std::string& record)
{
    std::string body;
    HttpGet(record, base, body);
    return body == kDelivered;
}

bool PutStatistics(const std::string& record)
{
    return PutStatisticsTo(StatisticsBase(GetSettings().statisticsHost), record);
}

ConsoleIdentity CurrentConsoleIdentity(bool withOsName)
{
    ConsoleIdentity identity;
    identity.account = ReadAccount();
    GetLocalIpMac(identity.ip, identity.mac);
    identity.pcName = GetPcName();
    if (withOsName)
        identity.osName = GetOsName();
    identity.version = kConsoleVersion;
    return identity;
}

std::string CrashReason(DWORD code, const void* address)
{
    // A 32-bit code needs up to 8 hex digits and a 64-bit address up to 16; with the three signs
    // and the terminator that is 28 bytes. Code 0xC0000005 at address 0x401000 gives
    // "[c0000005|401000]".
    char reason[128] = {};
    snprintf(reason, sizeof(reason), "[%lx|%llx]", static_cast<unsigned long>(code),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return reason;
}

std::string VersionInfoRecord(const ConsoleIdentity& identity, const std::string& bootId)
{
    CRecord record("tarvo_verinfo");
    AddIdentity(record, identity, bootId)
        .Add("mobile", UrlEncodeUtf8(identity.account))
        .Add("terminal", "1")
        .Add("ServerCode", "")
        .Add("ip", UrlEncodeUtf8(identity.ip))
        .Add("ver", UrlEncodeUtf8(identity.version))
        .Add("aid", "");
    return record.Put();
}

std::string ActivityRecord(const ConsoleIdentity& identity, const std::string& bootId, int64_t time)
{
    CRecord record("tarvo_active");
    AddTerminalFirst(AddIdentity(record, identity, bootId), identity)
        .Add("ver", UrlEncodeUtf8(identity.version))
        .Add("time", Decimal(time));
    return record.Put();
}

std::string CrashRecord(const ConsoleIdentity& identity, const std::string& bootId, const std::string& reason,
                        int64_t time)
{
    CRecord record("tarvo_crash");
    AddTerminalFirst(AddIdentity(record, identity, bootId), identity)
        .Add("aid", "")
        .Add("os", UrlEncodeUtf8(identity.osName))
        .Add("ver", UrlEncodeUtf8(identity.version))
        .Add("reason", reason)
        .Add("time", Decimal(time));
    return record.Put();
}

// Here "time" is the session's length in milliseconds, whereas the activity and crash reports put
// seconds since 1970 in the member of that name. The flags become digits: started gives result=1,
// but copyOnly gives operation=0.
std::string RemoteUsageRecord(const RemoteUsage& usage, const std::string& bootId)
{
    // Gid, MAC, server code and names come from pages and the gate: each is encoded, so none can
    // add a member or end the address.
    CRecord record("tarvo_remote");
    record.Add("trv_gid", UrlEncodeUtf8(usage.gid))
        .Add("mac", UrlEncodeUtf8(usage.mac))
        .Add("pcname", UrlEncodeUtf8(usage.pcName))
        .Add("trv_bootid", bootId)
        .Add("mobile", UrlEncodeUtf8(usage.account))
        .Add("terminal", std::to_string(usage.terminal))
        .Add("remotetype", UrlEncodeUtf8(usage.remoteType))
        .Add("ver", usage.version)
        .Add("time", std::to_string(static_cast<unsigned long long>(usage.durationMs)))
        .Add("result", usage.started ? "1" : "0")
        .Add("servercode", UrlEncodeUtf8(usage.serverCode))
        .Add("operation", usage.copyOnly ? "0" : "1");
    return record.Text();
}

bool ReportVersionInfo()
{
    return ReportWithAccount("版本", [](const ConsoleIdentity& identity, const std::string& bootId) {
        return VersionInfoRecord(identity, bootId);
    });
}

bool ReportActivity()
{
    return ReportWithAccount("活跃", [](const ConsoleIdentity& identity, const std::string& bootId) {
        // Taken as the record is built, so a retry carries its own time and not that of the failed
        // try.
        return ActivityRecord(identity, bootId, _time64(nullptr));
    });
}

void ReportCrash(DWORD code, const void* address)
{
    const ConsoleIdentity identity = CurrentConsoleIdentity(true);
    // Built once before the loop, so each attempt carries the same crash time.
    const std::string record =
        CrashRecord(identity, ConsoleBootId(identity.mac), CrashReason(code, address), _time64(nullptr));
    bool delivered = false;
    // Stops at the first delivery. A wait follows each failure, the third included, so without a
    // delivery the caller is held for 3 x 5 s = 15 s on top of the requests.
    for (int attempt = 0; attempt < kCrashAttempts && !delivered; ++attempt) {
        delivered = PutStatistics(record);
        if (!delivered)
            Sleep(kCrashRetryMs);
    }
    LogOutcome("Crash", delivered);
}

void VersionReportLoop()
{
    while (!ReportVersionInfo())
        Sleep(kRetryAfterFailureMs);
}

void ActivityReportLoop()
{
    // The report runs before the wait is chosen, so the first one goes out as soon as the loop
    // starts.
    for (;;)
        Sleep(ReportActivity() ? kActivityIntervalMs : kRetryAfterFailureMs);
}
