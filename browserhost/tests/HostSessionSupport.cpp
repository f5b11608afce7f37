#include "HostSessionSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include "cef_task.h"
#include "cef_testing.h"

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    DWORD deadline = GetTickCount() + timeoutMs;
    while (!condition()) {
        if ((LONG)(GetTickCount() - deadline) > 0)
            return false;
        PumpFor(5);
    }
    return true;
}

void PumpFor(int milliseconds)
{
    DWORD end = GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(2);
    } while ((LONG)(GetTickCount() - end) < 0);
}

HWND CreateTestWindow(WNDPROC procedure)
{
    static int counter = 0;
    std::wstring className = L"HostTestWindow" + std::to_wstring(++counter);
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className.c_str();
    RegisterClassExW(&wc);
    return CreateWindowExW(0, className.c_str(), L"host test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

std::string TitledPage(const std::string& title)
{
    return "data:text/html,<html><head><title>" + title + "</title></head><body></body></html>";
}

bool HasEvent(const std::string& event)
{
    return CountEvents(event) > 0;
}

size_t CountEvents(const std::string& event)
{
    std::vector<std::string> events = CefTestEvents();
    return std::count(events.begin(), events.end(), event);
}

UiThreadHold::UiThreadHold() : m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle)
{
    std::shared_ptr<void> held(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle);
    std::shared_ptr<void> release = m_release;
    CefPostTask(TID_UI, CefCreateClosureTask([held, release] {
        SetEvent(held.get());
        WaitForSingleObject(release.get(), 10000);
    }));
    m_held = WaitForSingleObject(held.get(), 10000) == WAIT_OBJECT_0;
}

UiThreadHold::~UiThreadHold()
{
    Release();
}

void UiThreadHold::Release()
{
    SetEvent(m_release.get());
}

bool RecordingHost::OnSyncJsCall(int, const std::string&, std::vector<VARIANT>& args, VARIANT*)
{
    for (VARIANT& arg : args)
        VariantClear(&arg);
    return true;
}

bool RecordingHost::OnAsyncJsCall(int, const std::string&, std::vector<VARIANT>& args)
{
    for (VARIANT& arg : args)
        VariantClear(&arg);
    return true;
}

bool EventRecorder::OnBrowserEvent(int eventType, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int value)
{
    static const char* names[] = {"?", "created", "start", "end", "error"};
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(std::string(names[eventType >= 1 && eventType <= 4 ? eventType : 0]) + " " +
                       std::to_string(value));
    return true;
}

std::vector<std::string> EventRecorder::Events()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

size_t EventRecorder::Count(const std::string& event)
{
    std::vector<std::string> events = Events();
    return std::count(events.begin(), events.end(), event);
}

void EventRecorder::Listen(CefRefPtr<CCEF3Handler> client)
{
    CCEF3BrowserDelegate<EventRecorder> delegate(this, &EventRecorder::OnBrowserEvent);
    client->SetBrowserEventCallBack(delegate);
}

QuitWindow::QuitWindow()
{
    m_window = CreateTestWindow(Procedure);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

QuitWindow::~QuitWindow()
{
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

LRESULT CALLBACK QuitWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<QuitWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CLOSE && self) {
        int open = 0;
        for (const CefRefPtr<CCEF3Handler>& client : self->watched)
            open += client->GetBrowser() ? 1 : 0;
        self->m_closes.push_back(open);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HostSession::HostSession()
{
    CefTestClearRecords();
    CCEF3Manager::SetJSCallBackHandler(&host);
    initResult = CCEF3Manager::CEFInit(GetModuleHandleW(nullptr));
}

HostSession::~HostSession()
{
    QuitWindow quit;
    CCEF3Manager::CloseAllBrowser(quit.Handle());
    EXPECT_TRUE(WaitForAllClosed());
    clients.clear();
    CCEF3Manager::CEFShutDown();
    CefTestFailBrowserCreation(false);
    CefTestSetCreationDelay(0);
    std::vector<std::string> violations = CefTestViolations();
    for (const std::string& expected : expectedViolations)
        violations.erase(std::remove(violations.begin(), violations.end(), expected), violations.end());
    EXPECT_EQ(std::vector<std::string>(), violations);
    CCEF3Manager::m_hQuitWnd = nullptr;
}

bool HostSession::WaitForBrowser(CefRefPtr<CCEF3Handler> client)
{
    return PumpUntil([&] { return client->GetBrowser() != nullptr; });
}

CefRefPtr<CCEF3Handler> HostSession::Create(HWND parent, RECT area, const std::string& url, bool windowless,
                                            bool plugins, int fps)
{
    CefRefPtr<CCEF3Handler> client = CCEF3Manager::CreateBrowser(parent, area, url, windowless, plugins, fps);
    if (client)
        clients.push_back(client);
    return client;
}

// A client closes once its browser is gone; one whose creation is still pending is waited for.
bool HostSession::WaitForAllClosed()
{
    return PumpUntil([&] {
        for (const CefRefPtr<CCEF3Handler>& client : clients) {
            if (client->GetBrowser())
                return false;
        }
        return CefTestLiveBrowsers() == 0;
    });
}
