// Presses the QR sign-in as the sign-in dialog does (load scansign.dll from this folder, call its
// export, free it right after) and reports what the library left behind, for
// tests/scansign_unload_test.py:
//   ScansignUnloadProbe refused  two presses whose QR page is refused at once, each window closed on
//                                its error page; prints "winsock=<after the first>,<after the second>",
//                                the Windows Sockets starts not yet cleaned up
//   ScansignUnloadProbe hung     one press while the QR page's name lookup hangs: closes the window
//                                once the file "query-held" appears here; the press must end while
//                                the lookup still hangs (the resolver gives up after 30 s), so the
//                                library is freed under it; writes "library-freed", waits for
//                                "answered" and for the threads the press left running (its
//                                lookup's) to end, then prints "survived"; a lookup thread that
//                                returns into an unloaded library ends the program before that
// A fault ends the probe at once with exit code 5 (not under the system's debugger).
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "UITestApi.h"
#include "UIWebBrowser.h"

namespace {

using ScansignExport = void(__cdecl*)(HWND owner, wchar_t* token, int tokenCap, wchar_t* extra, int extraCap);
const DWORD kWaitMs = 20000;
// Well inside the stand-in resolver's 30 s: a press that ends later waited for its lookup.
const ULONGLONG kLookupStillHangsMs = 10000;

std::wstring Beside(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

bool Exists(const wchar_t* name)
{
    return GetFileAttributesW(Beside(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitUntil(const std::function<bool()>& done)
{
    for (DWORD waited = 0; waited < kWaitMs && !done(); waited += 50)
        Sleep(50);
    return done();
}

// WSAStartup calls not yet matched by WSACleanup: undone one by one, counted, and done again.
int WinsockStartups()
{
    int count = 0;
    while (WSACleanup() == 0)
        ++count;
    WSADATA data;
    for (int i = 0; i < count; ++i)
        WSAStartup(MAKEWORD(2, 2), &data);
    return count;
}

bool ShowsErrorPage()
{
    HWND window = UiLib::Testing::FindProcessWindow(L"third_login_window");
    HWND view = window ? FindWindowExW(window, nullptr, DuiLib::CWebBrowserUI::kViewClass, nullptr) : nullptr;
    wchar_t title[64] = {};
    return view && GetWindowTextW(view, title, 64) && wcscmp(title, L"无法显示此页") == 0;
}

// The ids of this process's threads.
std::set<DWORD> OwnThreads()
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

// The threads begun since `before` that still run, held so that their end can be awaited.
class ThreadsLeft {
public:
    explicit ThreadsLeft(const std::set<DWORD>& before)
    {
        for (DWORD id : OwnThreads()) {
            HANDLE thread = before.count(id) ? nullptr : OpenThread(SYNCHRONIZE, FALSE, id);
            if (thread)
                m_threads.push_back(thread);
        }
    }
    ~ThreadsLeft()
    {
        for (HANDLE thread : m_threads)
            CloseHandle(thread);
    }
    ThreadsLeft(const ThreadsLeft&) = delete;
    ThreadsLeft& operator=(const ThreadsLeft&) = delete;

    size_t Count() const { return m_threads.size(); }
    bool EndWithin(DWORD ms) const
    {
        return m_threads.size() <= MAXIMUM_WAIT_OBJECTS &&
               WaitForMultipleObjects(static_cast<DWORD>(m_threads.size()), m_threads.data(), TRUE, ms) ==
                   WAIT_OBJECT_0;
    }

private:
    std::vector<HANDLE> m_threads;
};

// One press: the export runs on this thread while another one waits for ready() and closes its
// window with the close code of its close button. False (with a line saying why) when the library
// or its export is missing or ready() never held. closeMs: from the close to the export's return.
bool Press(const std::function<bool()>& ready, ULONGLONG* closeMs = nullptr)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HMODULE library = LoadLibraryW(Beside(L"scansign.dll").c_str());
    auto scansign = library ? reinterpret_cast<ScansignExport>(GetProcAddress(library, "scansign")) : nullptr;
    bool wasReady = false;
    ULONGLONG closedAt = 0;
    if (scansign) {
        std::thread closer([&ready, &wasReady, &closedAt] {
            wasReady = WaitUntil(ready);
            closedAt = GetTickCount64();
            PostMessageW(UiLib::Testing::FindProcessWindow(L"third_login_window"), WM_CLOSE, 2, 0);
        });
        wchar_t token[256] = {};
        wchar_t extra[256] = {};
        scansign(owner, token, 256, extra, 256);
        const ULONGLONG returnedAt = GetTickCount64();
        closer.join();
        if (closeMs)
            *closeMs = returnedAt - closedAt;
    }
    if (library)
        FreeLibrary(library);
    DestroyWindow(owner);
    if (!wasReady)
        printf(scansign ? "the QR window never got ready to close\n" : "no scansign.dll with its export\n");
    return wasReady;
}

int Refused()
{
    if (!Press(ShowsErrorPage))
        return 2;
    int first = WinsockStartups();
    if (!Press(ShowsErrorPage))
        return 2;
    printf("winsock=%d,%d\n", first, WinsockStartups());
    return 0;
}

int Hung()
{
    ULONGLONG closeMs = 0;
    const std::set<DWORD> before = OwnThreads();
    if (!Press([] { return Exists(L"query-held"); }, &closeMs))
        return 2;
    if (closeMs >= kLookupStillHangsMs) {
        printf("the press ended %llu ms after its window was closed: it waited for its lookup\n", closeMs);
        return 4;
    }
    const ThreadsLeft lookups(before);
    if (lookups.Count() == 0) {
        printf("no thread of the press outlived it: no lookup ran on when the library was freed\n");
        return 6;
    }
    CloseHandle(CreateFileW(Beside(L"library-freed").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!WaitUntil([] { return Exists(L"answered"); }))
        return 3;
    if (!lookups.EndWithin(kWaitMs)) {
        printf("the %u threads the press left running did not end within %lu ms of the answer\n",
               static_cast<unsigned>(lookups.Count()), kWaitMs);
        return 7;
    }
    printf("survived\n");
    return 0;
}

LONG WINAPI EndOnFault(EXCEPTION_POINTERS*)
{
    printf("faulted\n");
    ExitProcess(5);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(EndOnFault);
    if (argc == 2 && wcscmp(argv[1], L"refused") == 0)
        return Refused();
    if (argc == 2 && wcscmp(argv[1], L"hung") == 0)
        return Hung();
    return 1;
}
