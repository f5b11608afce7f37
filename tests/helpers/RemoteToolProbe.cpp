// Stands in for the remote tools the console starts: copied as "tvnviewer.exe", as
// "vorpa\vorpaclient.exe" or as "mstsc.exe" into the system folder. Every start appends its
// command line (UTF-8, one line) to "<its own path>.starts" and ends.
// As "vorpaclient.exe" it first writes "access-code <value>" (HKCU\Software\Vorpa\LOGIN
// "AccessCode") to "<its own path>.events", then shows the window "Vorpa 远程协助 " with its
// button "协助", notes each WM_COMMAND as "command <wParam> button|other" and ends after the
// command 1006 or after 20 s.
// With TARVO_PROBE_WINDOW=1 in its environment (the demo) it records the same, then shows what it
// was asked to do (arguments, the Remote Desktop file's address and user, the Vorpa code; never a
// password) in a window that stays until it is closed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

const wchar_t kVorpaTitle[] = L"Vorpa 远程协助 ";
const WPARAM kAssistCommand = 1006;
const DWORD kVorpaLifetimeMs = 20000;

HWND g_assistButton = nullptr;

bool ShowsWindowUntilClosed()
{
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(L"TARVO_PROBE_WINDOW", value, 8) > 0 && wcscmp(value, L"1") == 0;
}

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

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    return _wcsnicmp(text.c_str(), prefix, wcslen(prefix)) == 0;
}

// An argument as shown: the value of any password switch is hidden.
std::wstring ShownArgument(const std::wstring& argument)
{
    std::wstring lower = argument;
    for (wchar_t& c : lower)
        c = towlower(c);
    const size_t equals = argument.find(L'=');
    if (lower.find(L"password") != std::wstring::npos)
        return (equals == std::wstring::npos ? argument : argument.substr(0, equals + 1)) + L"(hidden)";
    return argument;
}

// The address and user lines of a Remote Desktop file (it holds no password).
std::wstring RemoteDesktopTarget(const std::wstring& path)
{
    std::wstring shown;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return L"  (the file is gone)\r\n";
    char line[1024];
    while (fgets(line, sizeof(line), file)) {
        std::wstring text(line, line + strcspn(line, "\r\n"));
        if (StartsWithNoCase(text, L"full address:s:") || StartsWithNoCase(text, L"username:s:"))
            shown += L"  " + text + L"\r\n";
    }
    fclose(file);
    return shown;
}

std::wstring DescribeRequest(const std::wstring& name)
{
    std::wstring text = L"Started as " + name + L" with:\r\n";
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i < count; ++i) {
        std::wstring argument = arguments[i];
        text += ShownArgument(argument) + L"\r\n";
        if (argument.size() > 4 && _wcsicmp(argument.c_str() + argument.size() - 4, L".rdp") == 0)
            text += RemoteDesktopTarget(argument);
    }
    LocalFree(arguments);
    return text;
}

// Until the window is closed (or WM_QUIT).
void RunMessageLoop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LRESULT CALLBACK RequestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int ShowRequestWindow(const std::wstring& name, const std::wstring& text)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = RequestWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"RemoteToolProbeRequest";
    RegisterClassW(&windowClass);
    // Each start a little further down, so that several tools' windows stay apart.
    const int offset = 40 + 40 * static_cast<int>(GetCurrentProcessId() / 4 % 10);
    HWND window = CreateWindowW(L"RemoteToolProbeRequest", (name + L" (demo stand-in)").c_str(),
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, offset, offset, 520, 260, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    CreateWindowW(L"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 10, 10,
                  490, 200, window, nullptr, windowClass.hInstance, nullptr);
    RunMessageLoop();
    return 0;
}

LRESULT CALLBACK VorpaWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        bool fromButton = reinterpret_cast<HWND>(lParam) == g_assistButton;
        AppendLine(L".events", L"command " + std::to_wstring(wParam) + (fromButton ? L" button" : L" other"));
        if (wParam == kAssistCommand && !ShowsWindowUntilClosed())
            PostQuitMessage(0);
        return 0;
    }
    if (message == WM_DESTROY && ShowsWindowUntilClosed())
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunVorpaWindow()
{
    const std::wstring accessCode = ReadAccessCode();
    AppendLine(L".events", L"access-code " + accessCode);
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
    if (ShowsWindowUntilClosed()) {
        const std::wstring text = DescribeRequest(L"vorpaclient.exe") + L"access code " + accessCode;
        CreateWindowW(L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 10, 75, 280, 90, window, nullptr,
                      windowClass.hInstance, nullptr);
        SetWindowTextW(window, kVorpaTitle);
        RunMessageLoop();
        return 0;
    }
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

// A window program: the demo shows only the request window, with no console beside it.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    AppendLine(L".starts", GetCommandLineW());
    std::wstring path = OwnPath();
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    if (_wcsicmp(name.c_str(), L"vorpaclient.exe") == 0)
        return RunVorpaWindow();
    if (ShowsWindowUntilClosed())
        return ShowRequestWindow(name, DescribeRequest(name));
    return 0;
}
