#include "SingleInstance.h"

namespace {
const DWORD kPollMs = 100;
}

CSingleInstance::CSingleInstance(const wchar_t* eventName) : m_eventName(eventName) {}

CSingleInstance::~CSingleInstance()
{
    Close();
}

bool CSingleInstance::Acquire(DWORD waitForOldMs)
{
    const ULONGLONG deadline = GetTickCount64() + waitForOldMs;
    for (;;) {
        m_event = CreateEventW(nullptr, FALSE, FALSE, m_eventName);
        if (!m_event || GetLastError() != ERROR_ALREADY_EXISTS)
            return true;
        Close();
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(kPollMs);
    }
}

void CSingleInstance::Close()
{
    if (m_event) {
        CloseHandle(m_event);
        m_event = nullptr;
    }
}

void RestoreRunningConsole(const wchar_t* windowTitle)
{
    HWND running = FindWindowW(nullptr, windowTitle);
    if (running)
        PostMessageW(running, WM_SYSCOMMAND, SC_RESTORE, 0);
}
