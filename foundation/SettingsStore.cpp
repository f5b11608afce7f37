#include "SettingsStore.h"

#include <windows.h>

#include "Crypto.h"
#include "LogWriter.h"
#include "Registry.h"
#include "Settings.h"
#include "TextConvert.h"
#include "UserProtect.h"

namespace {

// Marks a value protected for the Windows user. ':' is no Base64 character, so no value in the
// older AesEncrypt form can start with it.
const char kProtectedPrefix[] = "dpapi:";
const size_t kProtectedPrefixLength = sizeof(kProtectedPrefix) - 1;

std::string AnsiName(const std::wstring& valueName)
{
    std::string name;
    WideToAnsi(valueName, name);
    return name;
}

bool IsPassword(const std::wstring& valueName)
{
    return valueName == kPasswordValue;
}

bool IsProtected(const std::string& stored)
{
    return stored.compare(0, kProtectedPrefixLength, kProtectedPrefix) == 0;
}

const std::string& SharedKeyFor(const std::string& name)
{
    const std::string& key = GetSharedKey();
    if (key.empty())
        WriteLog("[Settings] no valid SharedKey in settings.ini: %s cannot be encrypted or decrypted", name.c_str());
    return key;
}

bool Encrypt(const std::wstring& valueName, const std::string& value, std::string& stored)
{
    if (IsPassword(valueName)) {
        const std::string protectedText = ProtectForCurrentUser(value);
        stored = protectedText.empty() ? "" : kProtectedPrefix + protectedText;
        return !stored.empty();
    }
    const std::string& key = SharedKeyFor(AnsiName(valueName));
    return !key.empty() && AesCrypt(value, stored, true, key);
}

std::string Decrypt(const std::wstring& valueName, const std::string& stored, bool hex)
{
    std::string plain;
    if (IsPassword(valueName) && IsProtected(stored)) {
        UnprotectForCurrentUser(stored.substr(kProtectedPrefixLength), plain);
        return plain;
    }
    if (stored.empty())
        return "";
    const std::string& key = SharedKeyFor(AnsiName(valueName));
    if (key.empty())
        return "";
    return hex ? AesDecryptHex(stored, key) : AesDecrypt(stored, key);
}

bool StoreText(const std::wstring& valueName, const std::string& stored)
{
    std::wstring wide;
    if ((stored.empty() || AnsiToWide(stored, wide)) &&
        WriteRegString(wide, kSettingsStoreKey, HKEY_LOCAL_MACHINE, valueName))
        return true;
    const DWORD code = GetLastError();
    WriteLog("写注册表时失败 key:%s code:%d", AnsiName(valueName).c_str(), static_cast<int>(code));
    return false;
}

} // namespace

bool WriteSetting(std::wstring valueName, std::string value)
{
    if (value.empty())
        return StoreText(valueName, "");
    std::string stored;
    if (!Encrypt(valueName, value, stored)) {
        WriteLog("写注册表时数据加密失败 key:%s", AnsiName(valueName).c_str());
        return false;
    }
    return StoreText(valueName, stored);
}

bool ReadSetting(std::string& out, std::wstring valueName, bool hex)
{
    out.clear();
    std::wstring text;
    if (!ReadRegString(valueName, kSettingsStoreKey, text)) {
        const DWORD code = GetLastError();
        WriteLog("读注册表失败 key:%s code:%d", AnsiName(valueName).c_str(), static_cast<int>(code));
        return false;
    }
    std::string stored;
    WideToAnsi(text, stored);
    out = Decrypt(valueName, stored, hex);
    if (out.empty()) {
        WriteLog("读注册表数据解密失败 key:%s code:%d", AnsiName(valueName).c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}
