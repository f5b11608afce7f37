#include "PageTraffic.h"
#include <windows.h>
#include <mutex>
#include "Records.h"
#include "cef_logging.h"

namespace {

const ULONGLONG kRefusalLineMs = 10000;

struct Backlog {
    explicit Backlog(const char* name) : name(name) {}

    const char* name;
    std::mutex lock;
    size_t items = 0;
    size_t bytes = 0;
    size_t unreported = 0;  // refusals since the last line
    bool logged = false;
    ULONGLONG lastLine = 0;
};

Backlog& BacklogOf(TrafficDirection direction)
{
    static Backlog toRenderer("to the renderer"), toBrowser("to the browser");
    return direction == TrafficDirection::ToRenderer ? toRenderer : toBrowser;
}

// Under the backlog's lock: whether this refusal gets a line, and how many it reports.
size_t RefusalsToReport(Backlog& backlog)
{
    ++backlog.unreported;
    ULONGLONG now = GetTickCount64();
    if (backlog.logged && now - backlog.lastLine < kRefusalLineMs)
        return 0;
    backlog.logged = true;
    backlog.lastLine = now;
    size_t count = backlog.unreported;
    backlog.unreported = 0;
    return count;
}

}  // namespace

TrafficPlace TakeTrafficPlace(TrafficDirection direction, size_t bytes, const std::string& what)
{
    Backlog& backlog = BacklogOf(direction);
    size_t report;
    {
        std::lock_guard<std::mutex> guard(backlog.lock);
        if (backlog.items < kTrafficMaxItems && bytes <= kTrafficMaxBytes - backlog.bytes) {
            ++backlog.items;
            backlog.bytes += bytes;
            return TrafficPlace(&backlog, [bytes](const void* held) {
                Backlog& owner = *static_cast<Backlog*>(const_cast<void*>(held));
                std::lock_guard<std::mutex> release(owner.lock);
                --owner.items;
                owner.bytes -= bytes;
            });
        }
        report = RefusalsToReport(backlog);
    }
    RecordEvent(what + " refused " + backlog.name);
    if (report)
        LOG(WARNING) << what << " refused: the page traffic " << backlog.name << " is at its bound ("
                     << kTrafficMaxItems << " items, " << kTrafficMaxBytes << " bytes); " << report
                     << " refused since the last report";
    return nullptr;
}
