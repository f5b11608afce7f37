#include "SystemBrowser.h"
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <atomic>
#include <cwctype>
#include "cef_base.h"
#include "cef_logging.h"

namespace {
std::atomic<SystemBrowserLauncher*> g_replacement{nullptr};

// The engine's UI thread has no COM of its own; the shell's handlers need it.
class ComScope {
public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }

private:
    HRESULT m_result;
};

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

bool Refused(const std::wstring& address, const char* what)
{
    if (IsWebAddress(address))
        return false;
    LOG(WARNING) << what << " not handed to the system, not an http or https address: "
                 << CefString(address).ToString();
    return true;
}
}

bool SystemBrowserLauncher::OpenAddress(const std::wstring& address)
{
    ComScope com;
    HINSTANCE result = ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool SystemBrowserLauncher::StartInternetExplorer(const std::wstring& quotedAddress)
{
    ComScope com;
    SHELLEXECUTEINFOW info = {sizeof(info)};
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"Open";
    info.lpFile = L"iexplore.exe";
    info.lpParameters = quotedAddress.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

SystemBrowserLauncher& CurrentSystemBrowserLauncher()
{
    static SystemBrowserLauncher system;
    SystemBrowserLauncher* replacement = g_replacement;
    return replacement ? *replacement : system;
}

void ReplaceSystemBrowserLauncher(SystemBrowserLauncher* launcher)
{
    g_replacement = launcher;
}

bool IsWebAddress(const std::wstring& address)
{
    if (!StartsWithNoCase(address, L"http://") && !StartsWithNoCase(address, L"https://"))
        return false;
    for (wchar_t c : address) {
        if (c == L'"' || std::iswspace(c) || std::iswcntrl(c))
            return false;
    }
    return true;
}

void OpenPopupInSystemBrowser(const std::wstring& address)
{
    if (Refused(address, "Pop-up"))
        return;
    SystemBrowserLauncher& launcher = CurrentSystemBrowserLauncher();
    if (!launcher.OpenAddress(address))
        launcher.StartInternetExplorer(L"\"" + address + L"\"");
}

void OpenDownloadInSystemBrowser(const std::wstring& address)
{
    if (Refused(address, "Download"))
        return;
    SystemBrowserLauncher& launcher = CurrentSystemBrowserLauncher();
    if (!launcher.StartInternetExplorer(L"\"" + address + L"\""))
        launcher.OpenAddress(address);
}
