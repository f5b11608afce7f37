#pragma once
// The records waiting for the statistics server, in arrival order. Any thread may queue; one
// sender drains it, one delivery attempt per cycle, and a refused record waits for the next pass
// without holding up those behind it. The queue holds a bounded number of records and bytes. A
// page can queue records in a loop, records the server may never take: page records keep to
// their share of the bound, and when they need room the oldest of them give way, so the
// console's own records never wait on what a page queued. Whatever gives way or is refused is
// logged.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class CStatisticsQueue {
public:
    using Deliver = std::function<bool(const std::string& record)>;

    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxBytes = 1024 * 1024;

    // Page records may take half of each bound.
    explicit CStatisticsQueue(size_t maxEntries = kMaxEntries, size_t maxBytes = kMaxBytes);
    ~CStatisticsQueue();
    CStatisticsQueue(const CStatisticsQueue&) = delete;
    CStatisticsQueue& operator=(const CStatisticsQueue&) = delete;

    // Appends "opt=put&" + record, a record of the console's own; page records give way to it.
    // False when it was refused: empty, or past the bound with no page record left to give way.
    bool Queue(const std::string& record);
    // The same for a record a page supplied: past the page share the oldest page records give way.
    // False when it was refused: empty, larger than the share, or the console's own records fill
    // the rest.
    bool QueuePageRecord(const std::string& record);
    // One sender cycle: tries the entry after those refused since the last delivery, or, past the
    // end, starts a new pass and tries nothing. The lock is not held while delivering.
    void SendCycle(const Deliver& deliver);
    // The sender thread's body: a cycle every 3 s through PutStatistics, forever.
    void RunSender();
    std::deque<std::string> Entries();

private:
    struct Entry {
        uint64_t id;  // arrival order
        bool fromPage;
        std::string text;
    };
    using Position = std::deque<Entry>::iterator;

    bool Append(const std::string& record, bool fromPage);
    bool Fits(size_t size, bool fromPage) const;
    // The first entry that arrived at or after id.
    Position FirstFrom(uint64_t id);
    void Remove(Position entry);

    const size_t m_maxEntries;
    const size_t m_maxBytes;
    const size_t m_maxPageEntries;
    const size_t m_maxPageBytes;
    CRITICAL_SECTION m_lock;
    std::deque<Entry> m_entries;
    size_t m_bytes = 0;
    size_t m_pageEntries = 0;
    size_t m_pageBytes = 0;
    uint64_t m_lastId = 0;
    // The sender's place in its pass: the next entry it tries arrived at or after this one. An
    // arrival number, not an index, since page records may leave from anywhere in the queue.
    uint64_t m_resumeId = 0;
};
