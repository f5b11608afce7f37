// The gate client's sockets come first: winsock2.h must precede windows.h.
#include "TXLRequestGataServer.h"

#include "MainWindowEnvironment.h"

#include <shellapi.h>

#include <ctime>
#include <system_error>
#include <thread>

#include "CEF/CEF3Manager.h"
#include "Files.h"
#include "LogWriter.h"
#include "Processes.h"

namespace {

constexpr DWORD kOwnPathBytes = 1024;

// The browser host's client of the one windowed browser.
class CHostPageBrowser : public IPageBrowser {
public:
    explicit CHostPageBrowser(CefRefPtr<CCEF3Handler> client) : m_client(std::move(client)) {}
    void NavigateTo(const std::string& address) override { m_client->NavigateTo(address); }
    void Show() override { m_client->ShowBrowser(true); }
    void RunScript(const std::wstring& script) override
    {
        CefRefPtr<CefBrowser> browser = m_client->GetBrowser();
        if (!browser) {
            return;
        }
        CefRefPtr<CefFrame> frame = browser->GetFocusedFrame();
        if (frame) {
            frame->ExecuteJavaScript(script, frame->GetURL(), 0);
        }
    }

private:
    CefRefPtr<CCEF3Handler> m_client;
};

class CSystemEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return _time64(nullptr); }
    uint64_t TickMs() override { return GetTickCount64Compat(); }
    bool StartDetached(const char* name, std::function<void()> body) override
    {
        try {
            std::thread(std::move(body)).detach();
            return true;
        } catch (const std::system_error& error) {
            WriteLog("[TesselMgr]thread %s could not start: %s", name, error.what());
            return false;
        }
    }
    void StartGateReceiver(CTXLRequestGataServer& gate) override { gate.StartReceiveThread(); }
    void OpenInBrowser(const std::wstring& address) override
    {
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    void SleepMs(uint32_t ms) override { Sleep(ms); }
    void StartOwnExecutable(const char* argument) override
    {
        char self[kOwnPathBytes] = {};
        GetModuleFileNameA(nullptr, self, kOwnPathBytes);
        RunAsAdministrator(self, argument);  // a failure is logged there
    }
    bool SendJsCommand(const std::string& function, std::vector<VARIANT>& args, int browserId) override
    {
        return CCEF3Manager::SendJsCommand(function, args, browserId);
    }
    std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND parent, const RECT& area, const std::string& address,
                                                    CCEF3BrowserDelegateBase& events) override
    {
        CefRefPtr<CCEF3Handler> client = CCEF3Manager::CreateBrowser(parent, area, address, false, true, 0);
        if (!client) {
            return nullptr;
        }
        client->SetBrowserEventCallBack(events);
        return std::make_shared<CHostPageBrowser>(client);
    }
};

}  // namespace

IMainWindowEnvironment& SystemMainWindowEnvironment()
{
    static CSystemEnvironment environment;
    return environment;
}
