#pragma once
// Hands pop-ups and downloads to the system: only http and https addresses, on a thread with COM.
#include <string>

class SystemBrowserLauncher {
public:
    virtual ~SystemBrowserLauncher() {}
    // ShellExecuteW "open" with the address as the file; false when it reported 32 or less.
    virtual bool OpenAddress(const std::wstring& address);
    // ShellExecuteExW of "iexplore.exe" with the quoted address as its one parameter.
    virtual bool StartInternetExplorer(const std::wstring& quotedAddress);
};

// The launcher in use (the system's unless replaced); a replacement stays the caller's.
SystemBrowserLauncher& CurrentSystemBrowserLauncher();
void ReplaceSystemBrowserLauncher(SystemBrowserLauncher* launcher);

// http or https (any case), and nothing that could end a quoted parameter.
bool IsWebAddress(const std::wstring& address);
// A pop-up: the system's browser, Internet Explorer when that fails. Refused addresses are logged.
void OpenPopupInSystemBrowser(const std::wstring& address);
// A download: Internet Explorer with the quoted address, the system's browser when that fails.
void OpenDownloadInSystemBrowser(const std::wstring& address);
