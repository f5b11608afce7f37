#pragma once
// Helpers for driving the console's windows in tests.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UITestApi.h"

// A plain window that stands in for the main window and records the messages it gets.
class RecordingOwner {
public:
    struct Seen {
        UINT message;
        WPARAM wParam;
        std::string bytes;  // WM_MAIN_REMOTE_RETRY: the bytes lParam pointed to during the call
    };
    RecordingOwner();
    ~RecordingOwner();
    HWND hwnd() const { return m_hwnd; }
    std::vector<Seen> seen;
    // WM_CLOSE destroys the window when set.
    bool destroyOnClose = false;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
};

// Runs action once, from a timer, inside whatever message loop runs next (a modal loop).
void RunSoon(std::function<void()> action, UINT delayMs = 30);

// Runs action with the first top-level window of that class once it exists (checked every 30 ms,
// inside whatever message loop runs then); gives up after about 5 s.
void RunWhenWindowAppears(const wchar_t* className, std::function<void(HWND)> action);

// The text of a control of a library window, or "<missing>".
std::wstring ControlText(HWND window, const wchar_t* name);

// How many windows of that class this thread has made that still stand.
int CountThreadWindows(const wchar_t* className);
// Posts WM_CLOSE to each of them.
void CloseThreadWindows(const wchar_t* className);

// How far the stack of the thread that made it has grown below the point where it was made, at
// the deepest point measured.
class StackGrowth {
public:
    StackGrowth();
    void Measure();
    size_t Deepest() const { return m_deepest; }

private:
    uintptr_t m_base;
    size_t m_deepest = 0;
};
