#include "QrAddresses.h"

#include <windows.h>

#include <cwchar>

namespace {

struct AddressParts {
    std::wstring scheme;     // lower case
    std::wstring authority;  // lower case, without the scheme's default port
    std::wstring path;
};

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool SplitAddress(const std::wstring& address, AddressParts& parts)
{
    size_t schemeEnd = address.find(L"://");
    if (schemeEnd == std::wstring::npos || schemeEnd == 0)
        return false;
    parts.scheme = Lower(address.substr(0, schemeEnd));
    size_t authorityStart = schemeEnd + 3;
    size_t pathStart = address.find_first_of(L"/?#", authorityStart);
    parts.authority = Lower(address.substr(authorityStart, pathStart - authorityStart));
    const wchar_t* defaultPort = parts.scheme == L"https" ? L":443" : parts.scheme == L"http" ? L":80" : nullptr;
    size_t portLength = defaultPort ? wcslen(defaultPort) : 0;
    if (defaultPort && parts.authority.size() > portLength &&
        parts.authority.compare(parts.authority.size() - portLength, portLength, defaultPort) == 0)
        parts.authority.resize(parts.authority.size() - portLength);
    if (pathStart == std::wstring::npos) {
        parts.path.clear();
    } else {
        size_t queryStart = address.find_first_of(L"?#", pathStart);
        parts.path = address.substr(pathStart, queryStart - pathStart);
    }
    return !parts.authority.empty();
}

std::wstring ReadSetting(const std::wstring& iniPath, const wchar_t* key)
{
    wchar_t value[2048] = {};
    GetPrivateProfileStringW(L"Tarvo", key, L"", value, 2048, iniPath.c_str());
    return value;
}

}  // namespace

QrSignInAddresses ReadQrSignInAddresses()
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring ini = exe;
    ini = ini.substr(0, ini.find_last_of(L'\\')) + L"\\settings.ini";
    return {ReadSetting(ini, L"AccountUrl"), ReadSetting(ini, L"PortalUrl")};
}

std::wstring QrPageAddress(const QrSignInAddresses& addresses)
{
    const std::wstring signIn = addresses.portalUrl + L"/login";
    return addresses.accountUrl + L"/new/v2/wechat/brisel/login.do?channelId=344&fromurl=" + signIn +
           L"&backurl=" + signIn + L"&self_redirect=true";
}

bool TokenFromPortalAddress(const std::wstring& address, const std::wstring& portalUrl, std::wstring& token)
{
    AddressParts expected;
    AddressParts actual;
    if (!SplitAddress(portalUrl + L"/login", expected) || !SplitAddress(address, actual))
        return false;
    if (actual.scheme != expected.scheme || actual.authority != expected.authority || actual.path != expected.path)
        return false;
    const std::wstring marker = L"token=";
    size_t at = address.find(marker);
    if (at == std::wstring::npos)
        return false;
    token = address.substr(at + marker.size());
    return true;
}

bool CopyToCallerBuffer(const std::wstring& text, wchar_t* buffer, int capacity)
{
    if (!buffer || text.empty() || capacity <= 0 || text.size() >= static_cast<size_t>(capacity))
        return false;
    wmemcpy(buffer, text.data(), text.size());
    return true;
}
