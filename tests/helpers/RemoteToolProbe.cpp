// Stands in for the remote tools the console starts: copied as "tvnviewer.exe", as
// "vorpa\vorpaclient.exe" or as "mstsc.exe" into the system folder. Every start appends its
// command line (UTF-8, one line) to "<its own path>.starts" and ends.
// As "vorpaclient.exe" it first writes "access-code <value>" (HKCU\Software\Vorpa\LOGIN
// "AccessCode") to "<its own path>.events", then shows the window "Vorpa 远程协助 " with its
// button "协助", notes each WM_COMMAND as "command <wParam> button|other" and ends after the
// command 1006 or after 20 s.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kVorpaTitle[] = L"Vorpa 远程协助 ";
const WPARAM kAssistCommand = 1006;
const DWORD kVorpaLifetimeMs = 20000;

HWND g_assistButton = nullptr;

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

void AppendLine(const std::wstring& suffix, const std::wstring& line)
{
    FILE* file = _wfopen((OwnPath() + suffix).c_str(), L"ab");
    if (!file)
        return;
    const int length = static_cast<int>(line.size());
    int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), length, &utf8[0], size, nullptr, nullptr);
    utf8 += "\n";
    fwrite(utf8.data(), 1, utf8.size(), file);
    fclose(file);
}

std::wstring ReadAccessCode()
{
    wchar_t value[512] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Vorpa\\LOGIN", L"AccessCode", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

LRESULT CALLBACK VorpaWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        bool fromButton = reinterpret_cast<HWND>(lParam) == g_assistButton;
        AppendLine(L".events", L"command " + std::to_wstring(wParam) + (fromButton ? L" button" : L" other"));
        if (wParam == kAssistCommand)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunVorpaWindow()
{
    AppendLine(L".events", L"access-code " + ReadAccessCode());
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = VorpaWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VorpaProbe";
    RegisterClassW(&windowClass);
    // The title comes last, so that a window found by it already has its button.
    HWND window = CreateWindowW(L"VorpaProbe", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    CreateWindowW(L"STATIC", L"远程码", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, window, nullptr,
                  windowClass.hInstance, nullptr);
    g_assistButton = CreateWindowW(L"BUTTON", L"协助", WS_CHILD | WS_VISIBLE, 10, 40, 80, 24, window, nullptr,
                                   windowClass.hInstance, nullptr);
    SetWindowTextW(window, kVorpaTitle);
    SetTimer(window, 1, kVorpaLifetimeMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == window)
            break;
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}

}  // namespace

int wmain()
{
    AppendLine(L".starts", GetCommandLineW());
    std::wstring path = OwnPath();
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    if (_wcsicmp(name.c_str(), L"vorpaclient.exe") == 0)
        return RunVorpaWindow();
    return 0;
}
