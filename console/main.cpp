#include <winsock2.h>
#include <windows.h>
#include <process.h>
#include <shlwapi.h>

#include "CEF/CEF3Manager.h"
#include "ConsoleVersion.h"
#include "ConsoleWindowNames.h"
#include "ConsoleExitActions.h"
#include "CrashDump.h"
#include "DlgMain.h"
#include "ExitReport.h"
#include "FileUpdater.h"
#include "Files.h"
#include "HostPageExtensions.h"
#include "LogWriter.h"
#include "LoginDlg.h"
#include "LumoJSEvent.h"
#include "NetbarAgent.h"
#include "Registry.h"
#include "SettingsNames.h"
#include "SingleInstance.h"
#include "StartWord.h"
#include "UIlib.h"

namespace {
const wchar_t kSingleInstanceEvent[] = L"Global\\[KQVNCM(3B7E91C4-52AD-4F06-8C1B-E29D47A0B6F3)]";
// How long a restarted console waits for the one that started it to let go of the event.
const DWORD kRestartWaitMs = 5000;
const int kModulePathChars = 2048;
const DWORD kExitReportWaitMs = 2000;

[[noreturn]] void ShortExit(CSingleInstance& instance)
{
    CCEF3Manager::CEFShutDown();
    CoUninitialize();
    instance.Close();
    ExitProcess(0);
}

// Looks the relay host up once, for the remote launches that read it later.
void ResolveRelayHostThread(void*)
{
    ResolveRelayHost();
}

void InitWindowLibrary(HINSTANCE instance)
{
    UiLib::CPaintManagerUI::SetInstance(instance);
    UiLib::CPaintManagerUI::SetCurrentPath(UiLib::CPaintManagerUI::GetInstancePath());
    UiLib::CPaintManagerUI::SetResourcePath(L"Skin");
}

// The canonical full path of the executable, also left in the registry for other programs.
void RecordModulePath(wchar_t (&modulePath)[kModulePathChars])
{
    wchar_t raw[kModulePathChars] = {};
    GetModuleFileNameW(nullptr, raw, kModulePathChars);
    PathCombineW(modulePath, raw, nullptr);
    WriteRegString(modulePath, kSettingsStoreKey, HKEY_LOCAL_MACHINE, kConsolePathValue);
}

// The account of a successful sign-in; false when the operator cancelled. The password stays
// with the dialog, which forgets it as it closes: nothing after the sign-in needs it.
bool SignIn(bool noAutoLogin, std::string& account)
{
    CLoginDlg login;
    login.m_noAutoLogin = noAutoLogin ? 1 : 0;
    login.Create(nullptr, kConsoleTitle, 0x96C80000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT,
                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    login.ShowModal();
    if (!login.m_signedIn)
        return false;
    account = login.m_account;
    return true;
}

// The main window of a signed-in run, until it closes.
void RunMainWindow(DlgMain& mainWindow, const std::string& account, HANDLE quitEvent, CLumoJSEvent& jsEvent)
{
    mainWindow.m_account = account;
    mainWindow.m_hQuitEvent = quitEvent;
    mainWindow.Create(nullptr, kConsoleTitle, 0x10CF0000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    jsEvent.SetMainWindow(mainWindow.GetHWND());
    mainWindow.ShowModal();
}

// Signs out while cleaning up. The history reports still in flight end first (at most
// kHistoryReportWaitMs), then the sign-out gets at most kExitReportWaitMs.
[[noreturn]] void NormalExit(CSingleInstance& instance, wchar_t* modulePath, DlgMain& mainWindow)
{
    std::atomic<int>* reportsInFlight = &mainWindow.m_reportingHistory;
    const ULONGLONG reportsDeadline = GetTickCount64() + kHistoryReportWaitMs;
    HANDLE exitReport = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, ExitReportThread, reportsInFlight, 0, nullptr));
    instance.Close();
    CConsoleExitActions actions(mainWindow);
    CleanupOnExit(modulePath, GetExeDir(), actions);
    if (exitReport) {
        WaitForHistoryReports(reportsInFlight, reportsDeadline);
        WaitForSingleObject(exitReport, kExitReportWaitMs);
        CloseHandle(exitReport);
    }
    WriteLog("[TesselMgr]Tarvo控制台 退出");
    ExitProcess(0);
}
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    SetUnhandledExceptionFilter(WriteMiniDump);
    // Both live as long as the process: the host library keeps raw pointers to them.
    static CLumoCEFProcessHandler processHandler(HostPageExtensions());
    static CLumoJSEvent jsEvent;
    CCEF3Manager::SetProcessHandler(&processHandler);
    CCEF3Manager::SetJSCallBackHandler(&jsEvent);
    if (CCEF3Manager::CEFInit(instance) >= 0) {
        WriteLog("[TesselMgr]渲染进程退出!");
        ExitProcess(0);
    }
    WriteLog("Tarvo控制台启动[%s]", kConsoleVersion);

    const StartWordEffect start = ReadStartWord(GetCommandLineW());
    if (start.waitMs)
        Sleep(start.waitMs);

    CSingleInstance singleInstance(kSingleInstanceEvent);
    if (!singleInstance.Acquire(start.restart ? kRestartWaitMs : 0)) {
        RestoreRunningConsole(kConsoleTitle);
        WriteLog("[TesselMgr]只能运行一个实例!");
        ShortExit(singleInstance);
    }

    if (!GetExeDir().empty())
        DeleteDirectoryTree(GetExeDir() + "\\TightVnc");
    CoInitialize(nullptr);
    InitWindowLibrary(instance);
    WriteVersionIni();
    static wchar_t modulePath[kModulePathChars] = {};
    RecordModulePath(modulePath);
    _beginthread(ResolveRelayHostThread, 0, nullptr);

    std::string account;
    if (!SignIn(start.noAutoLogin, account))
        ShortExit(singleInstance);
    // Never destroyed: its detached workers keep running until the process ends.
    DlgMain& mainWindow = *new DlgMain;
    RunMainWindow(mainWindow, account, singleInstance.Handle(), jsEvent);
    NormalExit(singleInstance, modulePath, mainWindow);
}
