#pragma once
// The usage records waiting for the statistics server, in arrival order. Any thread may queue;
// one sender drains it, one delivery attempt per cycle, and a refused record waits for the next
// pass without holding up those behind it. A page can queue records in a loop: the queue holds a
// bounded number of records and bytes, and refuses what goes past.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>

class CStatisticsQueue {
public:
    using Deliver = std::function<bool(const std::string& record)>;

    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxBytes = 1024 * 1024;

    explicit CStatisticsQueue(size_t maxEntries = kMaxEntries, size_t maxBytes = kMaxBytes);
    ~CStatisticsQueue();
    CStatisticsQueue(const CStatisticsQueue&) = delete;
    CStatisticsQueue& operator=(const CStatisticsQueue&) = delete;

    // Appends "opt=put&" + record; an empty record is ignored. False when it was refused: empty,
    // or past the bound.
    bool Queue(const std::string& record);
    // One sender cycle: tries the entry after those refused since the last delivery, or, past the
    // end, starts a new pass and tries nothing. The lock is not held while delivering.
    void SendCycle(const Deliver& deliver);
    // The sender thread's body: a cycle every 3 s through PutStatistics, forever.
    void RunSender();
    std::deque<std::string> Entries();

private:
    const size_t m_maxEntries;
    const size_t m_maxBytes;
    CRITICAL_SECTION m_lock;
    std::deque<std::string> m_entries;
    size_t m_bytes = 0;
    size_t m_next = 0; // touched by the sender only
};
