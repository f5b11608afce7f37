#include "MainWindowEnvironment.h"

#include <shellapi.h>

#include <ctime>
#include <thread>

#include "Files.h"

namespace {

class CSystemEnvironment : public IMainWindowEnvironment {
public:
    int64_t Now() override { return _time64(nullptr); }
    uint64_t TickMs() override { return GetTickCount64Compat(); }
    void StartDetached(const char*, std::function<void()> body) override { std::thread(std::move(body)).detach(); }
    void OpenInBrowser(const std::wstring& address) override
    {
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
};

}  // namespace

IMainWindowEnvironment& SystemMainWindowEnvironment()
{
    static CSystemEnvironment environment;
    return environment;
}
