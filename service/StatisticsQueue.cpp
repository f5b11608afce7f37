/*
 * Keeps statistics records in a bounded list until they are delivered. Append adds a record under
 * the lock, first dropping the oldest page records if room is short; SendCycle copies one entry
 * out, delivers it unlocked and removes it on success. Both rely on ids that rise with arrival,
 * which keep the list sorted and let the sender find its place after removals. The byte and page
 * counters must change together with the list, under the same lock.
 */
#include "StatisticsQueue.h"

#include <algorithm>
#include <vector>

#include "CriticalSectionLock.h"
#include "LogWriter.h"
#include "Statistics.h"

namespace {
const DWORD kSenderCycleMs = 3000;
const char kPutPrefix[] = "opt=put&";
const char kQueueMember[] = "mq=";

// The statistics queue a record names ("mq"), for the log: the record itself may be long.
std::string QueueNameOf(const std::string& entry)
{
    // Works with or without the "opt=put&" prefix: "mq=tarvo_remote&data=" has the name at 3 and
    // the "&" at 15, giving 12 characters. With no "&" the length is huge and substr stops at the
    // end of the text.
    const size_t start = entry.find(kQueueMember);
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t nameStart = start + sizeof(kQueueMember) - 1;
    return entry.substr(nameStart, entry.find('&', nameStart) - nameStart);
}
}  // namespace

CStatisticsQueue::CStatisticsQueue(size_t maxEntries, size_t maxBytes)
    : m_maxEntries(maxEntries), m_maxBytes(maxBytes), m_maxPageEntries(maxEntries / 2), m_maxPageBytes(maxBytes / 2)
{
    InitializeCriticalSection(&m_lock);
}

CStatisticsQueue::~CStatisticsQueue()
{
    DeleteCriticalSection(&m_lock);
}

bool CStatisticsQueue::Queue(const std::string& record)
{
    return Append(record, false);
}

bool CStatisticsQueue::QueuePageRecord(const std::string& record)
{
    return Append(record, true);
}

bool CStatisticsQueue::Fits(size_t size, bool fromPage) const
{
    // Call with the lock held. Subtracting cannot wrap, because m_bytes grows only after this
    // check and so stays within m_maxBytes; the page counters follow the same rule.
    if (m_entries.size() >= m_maxEntries || size > m_maxBytes - m_bytes) {
        return false;
    }
    return !fromPage || (m_pageEntries < m_maxPageEntries && size <= m_maxPageBytes - m_pageBytes);
}

bool CStatisticsQueue::Append(const std::string& record, bool fromPage)
{
    if (record.empty()) {
        return false;
    }
    std::string entry = kPutPrefix + record;
    std::vector<std::string> gaveWay;
    bool queued = false;
    {
        CLock lock(m_lock);
        // A record larger than its whole bound would only push out page records in vain.
        if (entry.size() <= (fromPage ? m_maxPageBytes : m_maxBytes)) {
            while (!Fits(entry.size(), fromPage) && m_pageEntries > 0) {
                // Finds an entry for certain, since m_pageEntries is above zero. Each round
                // removes one page record, so the loop ends. With the default bounds, a 129th page
                // record pushes out the first.
                const auto oldestPage =
                    std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& each) { return each.fromPage; });
                gaveWay.push_back(QueueNameOf(oldestPage->text));
                Remove(oldestPage);
            }
            queued = Fits(entry.size(), fromPage);
        }
        if (queued) {
            // Sizes are counted before the move below takes the text out of entry.
            m_bytes += entry.size();
            if (fromPage) {
                ++m_pageEntries;
                m_pageBytes += entry.size();
            }
            // Ids start at 1, so a resume id of 0 means the front of the queue. Adding at the back
            // keeps the ids sorted, as the binary search in FirstFrom needs.
            m_entries.push_back(Entry{++m_lastId, fromPage, std::move(entry)});
        }
    }
    for (const std::string& name : gaveWay) {
        WriteLog("[Statistics]统计队列已满,丢弃最早的页面统计记录[%s]", name.c_str());
    }
    if (!queued) {
        WriteLog("[Statistics]统计队列已满,统计记录未入队[%s]", QueueNameOf(record).c_str());
    }
    return queued;
}

CStatisticsQueue::Position CStatisticsQueue::FirstFrom(uint64_t id)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), id,
                            [](const Entry& entry, uint64_t wanted) { return entry.id < wanted; });
}

void CStatisticsQueue::Remove(Position entry)
{
    // The counters are updated first, because erase invalidates the iterator.
    m_bytes -= entry->text.size();
    if (entry->fromPage) {
        --m_pageEntries;
        m_pageBytes -= entry->text.size();
    }
    m_entries.erase(entry);
}

void CStatisticsQueue::SendCycle(const Deliver& deliver)
{
    uint64_t id = 0;
    std::string entry;
    {
        CLock lock(m_lock);
        // With entries 1, 2 and 3, a refused 1 stays while 2 and 3 are tried; the cycle after that
        // finds nothing from id 4 on and resets to 0, and the next one tries 1 again.
        const Position next = FirstFrom(m_resumeId);
        if (next == m_entries.end()) {
            m_resumeId = 0;
            return;
        }
        id = next->id;
        entry = next->text;
        // Delivered or not, the next cycle tries the entry that followed this one.
        m_resumeId = id + 1;
    }
    if (!deliver(entry)) {
        return;
    }
    CLock lock(m_lock);
    // A page record may have given way while it was being delivered.
    const Position delivered = FirstFrom(id);
    // If the entry is gone, FirstFrom yields a later one; without the id check that undelivered
    // record would be removed.
    if (delivered != m_entries.end() && delivered->id == id) {
        Remove(delivered);
    }
}

void CStatisticsQueue::RunSender()
{
    for (;;) {
        Sleep(kSenderCycleMs);
        SendCycle(PutStatistics);
    }
}

std::deque<std::string> CStatisticsQueue::Entries()
{
    CLock lock(m_lock);
    std::deque<std::string> texts;
    for (const Entry& entry : m_entries) {
        texts.push_back(entry.text);
    }
    return texts;
}
