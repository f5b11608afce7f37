#include "KQVncAssembly3389.h"

#include <windows.h>

#include "Crypto.h"
#include "Files.h"
#include "JsonAccess.h"
#include "LogWriter.h"
#include "PrivateFile.h"
#include "Processes.h"
#include "RemoteToolCommand.h"
#include "Settings.h"
#include "TextConvert.h"

namespace {

const DWORD kFileReadTimeMs = 2000;

// Removes what is at the path (a link itself, never its target) and creates the file anew, readable
// and writable by this user, SYSTEM and the administrators only, so that no other local user can
// rewrite it before the client reads it; a name that could not be removed, or that came back
// meanwhile, is refused rather than followed.
bool WriteFresh(const std::wstring& path, const std::string& text)
{
    DeleteFileW(path.c_str());
    HANDLE file = CreatePrivateFile(path, GENERIC_WRITE, 0, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool complete = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    return CloseHandle(file) && complete;
}

} // namespace

bool ReadRemoteDesktopTarget(const rapidjson::Value& param, RemoteDesktopTarget& target)
{
    if (!IsJsonString(&param, "remote"))
        return false;
    std::string sealed = GetJsonString(param, "remote");
    FromUrlSafeBase64(sealed);
    rapidjson::Document plain;
    if (!ParseBoundedJson(plain, AesDecrypt(sealed, GetSharedKey()).c_str()) || !plain.IsObject())
        return false;
    const rapidjson::Value* settings = FindJsonMember(&plain, "3389");
    if (!settings || settings->IsNull())
        return false;
    return CheckRemoteFileValue("domain", GetJsonString(*settings, "domain"), target.domain) &&
           CheckRemoteFileValue("port", GetJsonString(*settings, "port"), target.port) &&
           CheckRemoteFileValue("username", GetJsonString(*settings, "username"), target.username, true);
}

std::string RemoteDesktopFileText(const std::string& domain, const std::string& port, const std::string& username)
{
    const std::string lines[] = {
        "screen mode id:i:0",
        "desktopwidth:i:1280",
        "desktopheight:i:750",
        "session bpp:i:24",
        "winposstr:s:2,3,188,8,1062,721",
        "full address:s:" + domain + ":" + port,
        "compression:i:1",
        "keyboardhook:i:2",
        "audiomode:i:0",
        "redirectdrives:i:0",
        "redirectprinters:i:0",
        "redirectcomports:i:0",
        "redirectsmartcards:i:0",
        "displayconnectionbar:i:1",
        "autoreconnection enabled:i:1",
        "username:s:" + username,
        "alternate shell:s:",
        "shell working directory:s:",
        "disable wallpaper:i:1",
        "disable full window drag:i:1",
        "disable menu anims:i:1",
        "disable themes:i:0",
        "disable cursor setting:i:0",
        "bitmapcachepersistenable:i:1",
    };
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

std::wstring RemoteDesktopFilePath()
{
    std::string exeDir = GetExeDir();
    return AnsiToWideString(exeDir.substr(0, 1)) + L":\\TesselMgr.rdp";
}

// Has no copy mode, and its failures come from no web service: nothing goes to the loading window.
bool CKQVncAssembly3389::Launch(const rapidjson::Document& request, bool /*copyMode*/, ILaunchFailureView&)
{
    const rapidjson::Value* param = RequestParam(request);
    if (!FindJsonMember(param, "gid"))
        return false;
    RemoteDesktopTarget target;
    if (!ReadRemoteDesktopTarget(*param, target))
        return false;
    const std::wstring path = RemoteDesktopFilePath();
    if (!WriteFresh(path, RemoteDesktopFileText(target.domain, target.port, target.username))) {
        WriteLogW(L"[KQvnc]远程桌面文件写入失败[%s]", path.c_str());
        return false;
    }
    const std::wstring client = SystemToolPath(L"mstsc.exe");
    if (client.empty() || !RunAsAdministratorW(client.c_str(), path.c_str()))
        return false;
    // The client reads the file once it runs; then the file goes.
    Sleep(kFileReadTimeMs);
    DeleteFileW(path.c_str());
    return true;
}
