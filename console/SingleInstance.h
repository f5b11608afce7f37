#pragma once
// The named event that marks a running console. Owns the event handle.
#include <windows.h>

class CSingleInstance {
public:
    explicit CSingleInstance(const wchar_t* eventName);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // False when another process holds the name after waiting up to waitForOldMs for it to go
    // (a restarted console waits for the one that started it). A failed creation is not a
    // second instance: true with a null handle.
    bool Acquire(DWORD waitForOldMs);
    // Null when the event could not be created. Lent, never closed by the borrower.
    HANDLE Handle() const { return m_event; }
    void Close();

private:
    const wchar_t* m_eventName;
    HANDLE m_event = nullptr;
};

// Asks the running console's window to come back from the task bar; nothing when none is found.
void RestoreRunningConsole(const wchar_t* windowTitle);
