#include "StatisticsQueue.h"

#include "CriticalSectionLock.h"
#include "Statistics.h"

namespace {
const DWORD kSenderCycleMs = 3000;
}

CStatisticsQueue::CStatisticsQueue()
{
    InitializeCriticalSection(&m_lock);
}

CStatisticsQueue::~CStatisticsQueue()
{
    DeleteCriticalSection(&m_lock);
}

void CStatisticsQueue::Queue(const std::string& record)
{
    if (record.empty())
        return;
    CLock lock(m_lock);
    m_entries.push_back("opt=put&" + record);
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
