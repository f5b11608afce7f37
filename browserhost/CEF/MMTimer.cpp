#include "MMTimer.h"
#include <mmsystem.h>
#include <algorithm>

CMMTimer::~CMMTimer()
{
    Stop();
}

bool CMMTimer::Start(UINT periodMs)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_running)
        return true;
    // TIME_KILL_SYNCHRONOUS: no tick starts once timeKillEvent returned.
    UINT id = timeSetEvent(periodMs, periodMs, &CMMTimer::TimerProc, reinterpret_cast<DWORD_PTR>(this),
                           TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (!id)
        return false;
    m_id = id;
    m_period = periodMs;
    m_running = true;
    return true;
}

void CMMTimer::Stop()
{
    UINT id;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_running)
            return;
        m_running = false;
        id = m_id;
        m_id = 0;
    }
    // Outside the lock: a running tick holds it and ends first; taking it afterwards waits for one
    // that had already begun.
    timeKillEvent(id);
    std::lock_guard<std::recursive_mutex> wait(m_lock);
}

void CMMTimer::AddListener(CMMTimerListener* listener)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_listeners.push_back(listener);
}

void CMMTimer::RemoveListener(CMMTimerListener* listener)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CALLBACK CMMTimer::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* timer = reinterpret_cast<CMMTimer*>(user);
    std::lock_guard<std::recursive_mutex> guard(timer->m_lock);
    if (!timer->m_running)
        return;
    for (CMMTimerListener* listener : timer->m_listeners)
        listener->OnTick(timer);
}

CFPSTimer::CFPSTimer()
{
    m_timer.AddListener(this);
}

CFPSTimer::~CFPSTimer()
{
    m_timer.Stop();
    m_timer.RemoveListener(this);
}

void CFPSTimer::OnTick(CMMTimer*)
{
    OnFrame();
}

void CFPSTimer::OnFrame()
{
    if (FrameCallback callback = m_callback)
        callback(m_data);
}

void CFPSTimer::Start(UINT periodMs, FrameCallback callback, void* data)
{
    m_data = data;
    m_callback = callback;
    m_timer.Start(periodMs);
}

void CFPSTimer::Stop()
{
    m_timer.Stop();
}
