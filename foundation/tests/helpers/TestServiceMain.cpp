// A Windows service for the service-removal tests. Started with "hang" it answers a stop request
// by staying in the stop-pending state for 45 s; otherwise it stops when asked.
#include <windows.h>

#include <cwchar>

namespace {

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_stopEvent = nullptr;
bool g_hangOnStop = false;

void Report(DWORD state, DWORD waitHint)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWaitHint = waitHint;
    SetServiceStatus(g_statusHandle, &status);
}

DWORD WINAPI StopLater(void*)
{
    Sleep(45000);
    SetEvent(g_stopEvent);
    return 0;
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*)
{
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING, 60000);
        if (g_hangOnStop)
            CloseHandle(CreateThread(nullptr, 0, StopLater, nullptr, 0, nullptr));
        else
            SetEvent(g_stopEvent);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, wchar_t** argv)
{
    g_statusHandle = RegisterServiceCtrlHandlerExW(argv[0], Control, nullptr);
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Report(SERVICE_RUNNING, 0);
    WaitForSingleObject(g_stopEvent, INFINITE);
    CloseHandle(g_stopEvent);
    Report(SERVICE_STOPPED, 0);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    g_hangOnStop = argc > 1 && wcscmp(argv[1], L"hang") == 0;
    wchar_t name[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
