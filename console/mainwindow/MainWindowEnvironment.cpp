#include "MainWindowEnvironment.h"

#include <shellapi.h>

#include <ctime>
#include <thread>

#include "CEF/CEF3Manager.h"
#include "Files.h"
#include "LogWriter.h"
#include "Processes.h"

namespace {

constexpr DWORD kOwnPathBytes = 1024;

class CSystemEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return _time64(nullptr); }
    uint64_t TickMs() override { return GetTickCount64Compat(); }
    void StartDetached(const char*, std::function<void()> body) override { std::thread(std::move(body)).detach(); }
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
    std::shared_ptr<IPageBrowser> CreatePageBrowser(HWND, const RECT&, const std::string&) override
    {
        // The browser host of this build creates no browsers (CCEF3Manager::CreateBrowser goes here);
        // navigations then have no effect, as before a browser exists.
        WriteLog("[TesselMgr] the browser host cannot create the page browser");
        return nullptr;
    }
};

}  // namespace

IMainWindowEnvironment& SystemMainWindowEnvironment()
{
    static CSystemEnvironment environment;
    return environment;
}
