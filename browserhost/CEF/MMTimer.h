#pragma once
// A periodic multimedia timer and its listeners, and the frame pacer built on it.
#include <windows.h>
#include <atomic>
#include <mutex>
#include <vector>
#include "../KQCEF2Export.h"

class CMMTimer;

class KQCEF2_API CMMTimerListener {
public:
    virtual void OnTick(CMMTimer* timer) = 0;

protected:
    ~CMMTimerListener() {}
};

class KQCEF2_API CMMTimer {
public:
    CMMTimer() = default;
    virtual ~CMMTimer();
    CMMTimer(const CMMTimer&) = delete;
    CMMTimer& operator=(const CMMTimer&) = delete;

    // Starts the timer unless it runs; false when the system gave no timer.
    bool Start(UINT periodMs);
    // Stops the timer; returns once no tick runs any more.
    void Stop();
    void AddListener(CMMTimerListener* listener);
    void RemoveListener(CMMTimerListener* listener);

private:
    static void CALLBACK TimerProc(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    UINT m_id = 0;
    UINT m_period = 0;
    bool m_running = false;
    std::vector<CMMTimerListener*> m_listeners;
    std::recursive_mutex m_lock;  // guards the listeners; held while a tick calls them
};

// Calls its frame callback with its data on every tick.
class KQCEF2_API CFPSTimer : public CMMTimerListener {
public:
    typedef int (*FrameCallback)(void* data);

    CFPSTimer();
    virtual ~CFPSTimer();
    void OnTick(CMMTimer* timer) override;
    virtual void OnFrame();
    // Starts the timer when it does not run; the callback and data are set in every case.
    void Start(UINT periodMs, FrameCallback callback, void* data);
    void Stop();

private:
    CMMTimer m_timer;
    std::atomic<FrameCallback> m_callback{nullptr};
    std::atomic<void*> m_data{nullptr};
};
