// Stands in for a running console or pokes one, for the whole-program tests.
//   ConsoleProbe hold <ms>            holds the console's event and a window with its title,
//                                     printing "holding" once ready and "restore" per SC_RESTORE
//   ConsoleProbe post <message> <ms> [wParam]
//                                     posts the message to the console's window, waiting up to
//                                     ms for it to appear; exit code 0 when posted
//   ConsoleProbe record <file> <text>  appends the text as one line (a browser that notes what
//                                     it was asked to open)
//   ConsoleProbe signin <account> <password> <ms>
//                                     types both into the sign-in dialog's edits and presses Return
//   ConsoleProbe postclass <class> <message> <ms> [wParam [lParam]]
//                                     like post, to the console's window of that class; prints
//                                     "found" once it is there. lParam may be hexadecimal (0x...):
//                                     a pointer the console never handed out
//   ConsoleProbe postwhile <shown class> <class> <message> <ms>
//                                     once a visible window of the first class stands, posts the
//                                     message to the console's window of the second class, shown
//                                     or not (one still being created); prints "found" when it did
//   ConsoleProbe keep <name>...       keeps the settings store's values of those names, prints
//                                     "kept", and puts them back once its input ends
//   ConsoleProbe click <title> <x> <y> <ms> [class]
//                                     presses and lets go of the left button at that point of the
//                                     client area of the visible window of that title (and class);
//                                     a negative coordinate counts from the right or bottom edge
//   ConsoleProbe posttitle <title> <message> <ms> [wParam [lParam]]
//                                     like post, to the visible window of that title (a message box,
//                                     the loading window); lParam as for postclass
//   ConsoleProbe settext <class> <text> <ms>
//                                     sets the text of the first visible edit of the console's
//                                     window of that class, as typing it would
//   ConsoleProbe gone <event name> <ms>
//                                     waits until no program holds the named event (a killed
//                                     program's handles close only once Wine has seen it end);
//                                     exit code 0 when it is gone
//   ConsoleProbe flood <class> <message> <count> <ms> [wParam]
//                                     like postclass, count times as fast as the queue takes them;
//                                     exit code 0 when all were posted within ms
//   ConsoleProbe answers <class> <ms>  sends WM_NULL to the console's window of that class; exit
//                                     code 0 when it answered within ms
//   ConsoleProbe count <class>        prints how many top-level windows of that class the process
//                                     of the console's main window has
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "SavedRegistryValues.h"
#include "SignInEdits.h"

namespace {
const wchar_t kEvent[] = L"Global\\[KQVNCM(3B7E91C4-52AD-4F06-8C1B-E29D47A0B6F3)]";
const wchar_t kTitle[] = L"Tarvo控制台";

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
        std::printf("restore\n");
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Hold(DWORD ms)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, kEvent);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ConsoleProbe";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"ConsoleProbe", kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    std::printf("holding\n");
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    DestroyWindow(window);
    CloseHandle(event);
    return 0;
}

int Post(UINT message, DWORD ms, WPARAM wParam)
{
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        HWND window = FindWindowW(nullptr, kTitle);
        if (window && PostMessageW(window, message, wParam, 0))
            return 0;
        Sleep(50);
    } while (GetTickCount64() < end);
    return 1;
}

struct WindowQuery {
    const wchar_t* className;
    const wchar_t* title;
    bool needsPassword;  // for edits: only a window with a password edit too
    HWND found;
    SignInEdits edits;
};

bool IsWanted(HWND window, const WindowQuery& query)
{
    wchar_t text[256] = {};
    wchar_t className[256] = {};
    GetWindowTextW(window, text, 256);
    GetClassNameW(window, className, 256);
    return IsWindowVisible(window) && wcscmp(text, query.title) == 0 &&
           (!query.className || wcscmp(className, query.className) == 0);
}

BOOL CALLBACK MatchWindow(HWND window, LPARAM context)
{
    auto* query = reinterpret_cast<WindowQuery*>(context);
    if (!IsWanted(window, *query))
        return TRUE;
    query->found = window;
    return FALSE;
}

// A console that is still ending (an earlier run's main window, with its search edit) may stand
// beside the sign-in dialog under the same title.
BOOL CALLBACK MatchWindowWithEdits(HWND window, LPARAM context)
{
    auto* query = reinterpret_cast<WindowQuery*>(context);
    if (!IsWanted(window, *query))
        return TRUE;
    SignInEdits edits = FindSignInEdits(window);
    if (!edits.account || (query->needsPassword && !edits.password))
        return TRUE;
    query->found = window;
    query->edits = edits;
    return FALSE;
}

// Another window of the same title may be hidden in front of the one wanted.
HWND WaitForWindow(const wchar_t* className, DWORD ms, const wchar_t* title = kTitle)
{
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        WindowQuery query = {className, title, false, nullptr, {}};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
        if (query.found)
            return query.found;
        Sleep(50);
    } while (GetTickCount64() < end);
    return nullptr;
}

int PostToClass(const wchar_t* className, UINT message, DWORD ms, WPARAM wParam, LPARAM lParam)
{
    HWND window = WaitForWindow(className, ms);
    if (!window)
        return 1;
    std::printf("found\n");
    std::fflush(stdout);
    return PostMessageW(window, message, wParam, lParam) ? 0 : 1;
}

int Flood(const wchar_t* className, UINT message, int count, DWORD ms, WPARAM wParam)
{
    HWND window = WaitForWindow(className, ms);
    if (!window)
        return 1;
    const ULONGLONG end = GetTickCount64() + ms;
    for (int posted = 0; posted < count;) {
        if (PostMessageW(window, message, wParam, 0)) {
            ++posted;
        } else if (!IsWindow(window) || GetTickCount64() >= end) {
            std::printf("posted %d\n", posted);
            return 1;
        } else {
            Sleep(1);  // the queue is full for now
        }
    }
    std::printf("posted %d\n", count);
    return 0;
}

int Answers(const wchar_t* className, DWORD ms)
{
    HWND window = WaitForWindow(className, ms);
    DWORD_PTR result = 0;
    return window && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ms, &result) ? 0 : 1;
}

struct ClassCount {
    const wchar_t* className;
    DWORD process;
    int windows;
};

BOOL CALLBACK CountWindow(HWND window, LPARAM context)
{
    auto* count = reinterpret_cast<ClassCount*>(context);
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == count->process && wcscmp(className, count->className) == 0)
        ++count->windows;
    return TRUE;
}

int Count(const wchar_t* className)
{
    HWND main = FindWindowW(L"DlgMain", kTitle);
    if (!main)
        return 1;
    ClassCount count = {className, 0, 0};
    GetWindowThreadProcessId(main, &count.process);
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
    std::printf("%d\n", count.windows);
    return 0;
}

int PostWhileShown(const wchar_t* shownClass, const wchar_t* className, UINT message, DWORD ms)
{
    if (!WaitForWindow(shownClass, ms))
        return 1;
    HWND window = FindWindowW(className, kTitle);
    if (!window || !PostMessageW(window, message, 0, 0))
        return 1;
    std::printf("found\n");
    std::fflush(stdout);
    return 0;
}

int PostToTitle(const wchar_t* title, UINT message, DWORD ms, WPARAM wParam, LPARAM lParam)
{
    HWND window = WaitForWindow(nullptr, ms, title);
    return window && PostMessageW(window, message, wParam, lParam) ? 0 : 1;
}

int Click(const wchar_t* title, int x, int y, DWORD ms, const wchar_t* className)
{
    HWND window = WaitForWindow(className, ms, title);
    if (!window)
        return 1;
    RECT client;
    GetClientRect(window, &client);
    POINT at = {x < 0 ? client.right + x : x, y < 0 ? client.bottom + y : y};
    const LPARAM point = MAKELPARAM(at.x, at.y);
    // The pointer stays where it clicked: windows that watch it see it there.
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    PostMessageW(window, WM_MOUSEMOVE, 0, point);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
    return PostMessageW(window, WM_LBUTTONUP, 0, point) ? 0 : 1;
}

// The window of that class (any, for nullptr) titled like the console once its edits show: a
// window may be shown before its edits are laid out.
HWND WaitForEdits(const wchar_t* className, bool needsPassword, DWORD ms, SignInEdits& edits)
{
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        WindowQuery query = {className, kTitle, needsPassword, nullptr, {}};
        EnumWindows(MatchWindowWithEdits, reinterpret_cast<LPARAM>(&query));
        if (query.found) {
            edits = query.edits;
            return query.found;
        }
        Sleep(50);
    } while (GetTickCount64() < end);
    return nullptr;
}

int SignIn(const wchar_t* account, const wchar_t* password, DWORD ms)
{
    SignInEdits edits;
    HWND dialog = WaitForEdits(nullptr, true, ms, edits);
    if (!dialog)
        return 1;
    SendMessageW(edits.account, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(account));
    SendMessageW(edits.password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
    return PostMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0) ? 0 : 1;
}

int SetText(const wchar_t* className, const wchar_t* text, DWORD ms)
{
    SignInEdits edits;
    if (!WaitForEdits(className, false, ms, edits))
        return 1;
    SendMessageW(edits.account, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return 0;
}

int Keep(std::vector<std::wstring> names)
{
    CSavedRegistryValues saved(L"Software\\TesselSrv\\Pellmor", std::move(names));
    std::printf("kept\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int AwaitEventGone(const wchar_t* name, DWORD ms)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name);
        if (!event && GetLastError() == ERROR_FILE_NOT_FOUND)
            return 0;
        if (event)
            CloseHandle(event);
        if (GetTickCount64() >= deadline)
            return 1;
        Sleep(20);
    }
}

int Record(const wchar_t* file, const wchar_t* text)
{
    FILE* out = _wfopen(file, L"a");
    if (!out)
        return 1;
    std::fprintf(out, "%ls\n", text);
    std::fclose(out);
    return 0;
}
}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && wcscmp(argv[1], L"hold") == 0)
        return Hold(wcstoul(argv[2], nullptr, 10));
    if ((argc == 4 || argc == 5) && wcscmp(argv[1], L"post") == 0)
        return Post(wcstoul(argv[2], nullptr, 10), wcstoul(argv[3], nullptr, 10),
                    argc == 5 ? wcstoul(argv[4], nullptr, 10) : 0);
    if (argc == 4 && wcscmp(argv[1], L"record") == 0)
        return Record(argv[2], argv[3]);
    if (argc == 5 && wcscmp(argv[1], L"signin") == 0)
        return SignIn(argv[2], argv[3], wcstoul(argv[4], nullptr, 10));
    if (argc >= 5 && argc <= 7 && wcscmp(argv[1], L"postclass") == 0)
        return PostToClass(argv[2], wcstoul(argv[3], nullptr, 10), wcstoul(argv[4], nullptr, 10),
                           argc >= 6 ? wcstoul(argv[5], nullptr, 10) : 0,
                           argc == 7 ? static_cast<LPARAM>(wcstoull(argv[6], nullptr, 0)) : 0);
    if (argc == 6 && wcscmp(argv[1], L"postwhile") == 0)
        return PostWhileShown(argv[2], argv[3], wcstoul(argv[4], nullptr, 10), wcstoul(argv[5], nullptr, 10));
    if ((argc == 6 || argc == 7) && wcscmp(argv[1], L"click") == 0)
        return Click(argv[2], _wtoi(argv[3]), _wtoi(argv[4]), wcstoul(argv[5], nullptr, 10),
                     argc == 7 ? argv[6] : nullptr);
    if (argc >= 5 && argc <= 7 && wcscmp(argv[1], L"posttitle") == 0)
        return PostToTitle(argv[2], wcstoul(argv[3], nullptr, 10), wcstoul(argv[4], nullptr, 10),
                           argc >= 6 ? wcstoul(argv[5], nullptr, 10) : 0,
                           argc == 7 ? static_cast<LPARAM>(wcstoull(argv[6], nullptr, 0)) : 0);
    if (argc == 5 && wcscmp(argv[1], L"settext") == 0)
        return SetText(argv[2], argv[3], wcstoul(argv[4], nullptr, 10));
    if (argc == 4 && wcscmp(argv[1], L"gone") == 0)
        return AwaitEventGone(argv[2], wcstoul(argv[3], nullptr, 10));
    if ((argc == 6 || argc == 7) && wcscmp(argv[1], L"flood") == 0)
        return Flood(argv[2], wcstoul(argv[3], nullptr, 10), _wtoi(argv[4]), wcstoul(argv[5], nullptr, 10),
                     argc == 7 ? wcstoul(argv[6], nullptr, 10) : 0);
    if (argc == 4 && wcscmp(argv[1], L"answers") == 0)
        return Answers(argv[2], wcstoul(argv[3], nullptr, 10));
    if (argc == 3 && wcscmp(argv[1], L"count") == 0)
        return Count(argv[2]);
    if (argc >= 3 && wcscmp(argv[1], L"keep") == 0)
        return Keep(std::vector<std::wstring>(argv + 2, argv + argc));
    std::fprintf(stderr, "usage: ConsoleProbe hold <ms> | post <message> <ms> [wParam] | record <file> <text>"
                         " | keep <name>... | signin <account> <password> <ms>"
                         " | postclass <class> <message> <ms> [wParam [lParam]]"
                         " | postwhile <shown class> <class> <message> <ms>"
                         " | click <title> <x> <y> <ms> [class] | posttitle <title> <message> <ms> [wParam [lParam]]"
                         " | settext <class> <text> <ms> | flood <class> <message> <count> <ms> [wParam]"
                         " | answers <class> <ms> | count <class> | gone <event name> <ms>\n");
    return 2;
}
