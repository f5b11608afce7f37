#pragma once
// The addresses of the QR sign-in: the account service's QR page and the portal's sign-in
// address, whose query carries the token once the code was scanned.
#include <string>

struct QrSignInAddresses {
    std::wstring accountUrl;  // the account service, e.g. "https://account.example.com"
    std::wstring portalUrl;   // the portal's HTTPS address, e.g. "https://portal.example.com"
};

// "AccountUrl" and "PortalUrl" of settings.ini beside the executable (section [Tarvo]).
QrSignInAddresses ReadQrSignInAddresses();

// The QR page: the account service's address + "/new/v2/wechat/brisel/login.do?..." naming the
// portal's "/login" address, unencoded, as where to go once the code is scanned.
std::wstring QrPageAddress(const QrSignInAddresses& addresses);

// True when address is the portal's sign-in address (same scheme, same host and port, path
// exactly the portal's path + "/login") and holds "token="; token is then everything after the
// first "token=", as it stands.
bool TokenFromPortalAddress(const std::wstring& address, const std::wstring& portalUrl, std::wstring& token);

// The caller's buffer gets the text only when 0 < length < capacity: exactly length characters,
// no terminating null. False when nothing was written.
bool CopyToCallerBuffer(const std::wstring& text, wchar_t* buffer, int capacity);
