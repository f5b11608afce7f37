#include "StatisticsQueue.h"

#include "CriticalSectionLock.h"
#include "Statistics.h"

namespace {
const DWORD kSenderCycleMs = 3000;
const char kPutPrefix[] = "opt=put&";
}

CStatisticsQueue::CStatisticsQueue(size_t maxEntries, size_t maxBytes) : m_maxEntries(maxEntries), m_maxBytes(maxBytes)
{
    InitializeCriticalSection(&m_lock);
}

CStatisticsQueue::~CStatisticsQueue()
{
    DeleteCriticalSection(&m_lock);
}

bool CStatisticsQueue::Queue(const std::string& record)
{
    if (record.empty())
        return false;
    std::string entry = kPutPrefix + record;
    CLock lock(m_lock);
    if (m_entries.size() >= m_maxEntries || entry.size() > m_maxBytes - m_bytes)
        return false;
    m_bytes += entry.size();
    m_entries.push_back(std::move(entry));
    return true;
}

void CStatisticsQueue::SendCycle(const Deliver& deliver)
{
    std::string entry;
    {
        CLock lock(m_lock);
        if (m_next >= m_entries.size()) {
            m_next = 0;
            return;
        }
        entry = m_entries[m_next];
    }
    if (!deliver(entry)) {
        ++m_next;
        return;
    }
    // Entries are only appended behind it and only this sender removes, so the index still holds.
    CLock lock(m_lock);
    m_bytes -= m_entries[m_next].size();
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_next));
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
    return m_entries;
}
