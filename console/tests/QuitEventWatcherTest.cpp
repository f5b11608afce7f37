/*
 * Checks that the quit event watcher turns a signalled event into a WM_CLOSE for a given window,
 * and that it refuses a null event. CloseCounter owns the window, and its window procedure counts
 * the closes in a static. The tests start the watcher, then pump messages through ClosesAfter to
 * see what arrived.
 */
#include <gtest/gtest.h>

#include "QuitEventWatcher.h"

namespace {
// A hidden window that counts the WM_CLOSE it gets.
class CloseCounter {
public:
    CloseCounter()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuitWatcherTest";
        // Registering fails the second time in one process, but the class from the first time
        // still serves CreateWindowW.
        RegisterClassW(&windowClass);
        window = CreateWindowW(L"QuitWatcherTest", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
        // The count is shared by all instances, so only one CloseCounter can be in use at a time.
        s_closes = 0;
    }
    ~CloseCounter() { DestroyWindow(window); }

    // Pumps this thread's messages, without which a posted WM_CLOSE would not reach Proc. Returns
    // early on the first close, otherwise 0 once ms have passed.
    int ClosesAfter(DWORD ms)
    {
        const ULONGLONG end = GetTickCount64() + ms;
        while (GetTickCount64() < end && s_closes == 0) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
        return s_closes;
    }

    HWND window = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CLOSE) {
            ++s_closes;
            // DefWindowProcW would destroy the window on WM_CLOSE.
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    static int s_closes;
};
int CloseCounter::s_closes = 0;

TEST(QuitEventWatcherTest, SetEventClosesTheWindowOnce)
{
    CloseCounter counter;
    // Auto-reset and unsignalled: one SetEvent releases a single wait.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(StartQuitEventWatcher(event, counter.window));
    EXPECT_EQ(0, counter.ClosesAfter(300));
    SetEvent(event);
    EXPECT_EQ(1, counter.ClosesAfter(3000));
    CloseHandle(event);
}

TEST(QuitEventWatcherTest, NoEventStartsNothing)
{
    CloseCounter counter;
    EXPECT_FALSE(StartQuitEventWatcher(nullptr, counter.window));
    EXPECT_EQ(0, counter.ClosesAfter(300));
}
}
