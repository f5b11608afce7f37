// Keeps the Wine prefix's desktop process alive for a whole test run: it starts it with this
// program's standard handles (files the test script chose) and holds a window until it is ended.
// Without it, the first test program that needs a window starts the desktop, which then holds
// that test's output pipe open for as long as any later test keeps the desktop in use.
// Prints "ready" once the desktop exists.
#include <windows.h>

#include <cstdio>

int wmain()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"Tarvo test desktop keeper", WS_POPUP, 0, 0, 1, 1,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    DestroyWindow(window);
    return 0;
}
