// Times a program's windows from outside, for the whole-program benchmarks (run under Wine on a
// virtual display; bench/benchmarks.py drives it).
//   WindowClock start-console <exe>    the console's sign-in window
//   WindowClock start-notepad          notepad's window
//       starts the program and prints "ms=<n>": the time until its window is visible; then
//       closes the window and waits for the program to end
//   WindowClock signin <exe> <account> <password>
//       starts the console, types the account and password into its sign-in dialog and prints
//       "visible_ms=<n> painted_ms=<n>": from the Return key to the main window shown, and to
//       netbar rows painted in its list; then closes the main window and waits for the end
// Exit code 0 when every step happened in time.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "ConsoleWindowNames.h"
#include "SignInEdits.h"
#include "WindowMessages.h"

namespace {

const DWORD kWindowWaitMs = 30000;
const DWORD kEndWaitMs = 20000;
// Time for the sign-in dialog's start-up work to settle before the clock runs.
const DWORD kSettleMs = 500;
// Where the main window's list shows its netbar rows, in client coordinates: the icons of the
// rows below the fixed ones at the top.
const RECT kListIcons = {64, 200, 130, 740};
// A page of online rows shows thousands of icon pixels; a few hundred mean rows are drawn.
const int kPaintedIconPixels = 300;

class Clock {
public:
    Clock()
    {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_start);
    }
    double Ms() const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - m_start.QuadPart) / static_cast<double>(m_frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_frequency;
    LARGE_INTEGER m_start;
};

class ChildProcess {
public:
    explicit ChildProcess(const std::wstring& exe)
    {
        std::wstring folder;
        const size_t slash = exe.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            folder = exe.substr(0, slash);
        const std::wstring quoted = L"\"" + exe + L"\"";
        std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
        commandLine.push_back(L'\0');
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
            CloseHandle(info.hThread);
            m_process = info.hProcess;
        }
    }
    ~ChildProcess()
    {
        if (!m_process)
            return;
        if (!WaitForEnd(0))
            TerminateProcess(m_process, 1);
        CloseHandle(m_process);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_process != nullptr; }
    bool WaitForEnd(DWORD ms) const { return WaitForSingleObject(m_process, ms) == WAIT_OBJECT_0; }

private:
    HANDLE m_process = nullptr;
};

HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        HWND window = FindWindowW(className, title);
        if (window && IsWindowVisible(window))
            return window;
        Sleep(1);
    } while (GetTickCount64() < end);
    return nullptr;
}

bool IsIconGreen(const RGBQUAD& pixel)
{
    return pixel.rgbGreen > 150 && pixel.rgbGreen > pixel.rgbRed + 60 && pixel.rgbGreen > pixel.rgbBlue + 30;
}

// The online icons of netbar rows, as the screen shows them now.
int CountRowIconPixels(HWND window)
{
    POINT origin = {kListIcons.left, kListIcons.top};
    ClientToScreen(window, &origin);
    const int width = kListIcons.right - kListIcons.left;
    const int height = kListIcons.bottom - kListIcons.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int count = 0;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const RGBQUAD*>(bits);
        for (int i = 0; i < width * height; ++i)
            count += IsIconGreen(pixels[i]) ? 1 : 0;
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return count;
}

bool WaitForRows(HWND window, DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        if (CountRowIconPixels(window) >= kPaintedIconPixels)
            return true;
        Sleep(1);
    } while (GetTickCount64() < end);
    return false;
}

int TimeStart(const std::wstring& exe, const wchar_t* title, const wchar_t* className, UINT closeMessage)
{
    Clock clock;
    ChildProcess program(exe);
    if (!program.Started()) {
        std::printf("cannot start the program\n");
        return 1;
    }
    HWND window = WaitForWindow(className, title, kWindowWaitMs);
    const double ms = clock.Ms();
    if (!window) {
        std::printf("no visible window\n");
        return 1;
    }
    std::printf("ms=%.1f\n", ms);
    PostMessageW(window, closeMessage, 0, 0);
    return program.WaitForEnd(kEndWaitMs) ? 0 : 1;
}

int TimeSignIn(const std::wstring& exe, const wchar_t* account, const wchar_t* password)
{
    ChildProcess console(exe);
    // The sign-in dialog has the main window's title.
    HWND dialog = console.Started() ? WaitForWindow(nullptr, kConsoleTitle, kWindowWaitMs) : nullptr;
    if (!dialog) {
        std::printf("no sign-in dialog\n");
        return 1;
    }
    Sleep(kSettleMs);
    const SignInEdits edits = FindSignInEdits(dialog);
    if (!edits.account || !edits.password) {
        std::printf("the sign-in dialog has no account and password edits\n");
        return 1;
    }
    SendMessageW(edits.account, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(account));
    SendMessageW(edits.password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));

    Clock clock;
    PostMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0);
    HWND mainWindow = WaitForWindow(kMainWindowClass, kConsoleTitle, kWindowWaitMs);
    const double visible = clock.Ms();
    if (!mainWindow) {
        std::printf("no main window\n");
        return 1;
    }
    const bool painted = WaitForRows(mainWindow, kWindowWaitMs);
    const double rows = clock.Ms();
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    if (!painted) {
        std::printf("no netbar rows painted in the main window's list\n");
        return 1;
    }
    std::printf("visible_ms=%.1f painted_ms=%.1f\n", visible, rows);
    return console.WaitForEnd(kEndWaitMs) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && wcscmp(argv[1], L"start-console") == 0)
        return TimeStart(argv[2], kConsoleTitle, nullptr, WM_LOGIN_ABORT);
    if (argc == 2 && wcscmp(argv[1], L"start-notepad") == 0)
        return TimeStart(L"notepad.exe", nullptr, L"Notepad", WM_CLOSE);
    if (argc == 5 && wcscmp(argv[1], L"signin") == 0)
        return TimeSignIn(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: WindowClock start-console <exe> | start-notepad | signin <exe> <account> <password>\n");
    return 2;
}
