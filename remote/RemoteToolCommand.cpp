#include "RemoteToolCommand.h"

#include <windows.h>

#include "Files.h"
#include "LogWriter.h"
#include "Processes.h"
#include "TextConvert.h"

namespace {

bool IsCommandLineSafe(char c)
{
    return c > ' ' && c < 0x7F && c != '"';
}

} // namespace

bool CheckRemoteValue(const char* name, const std::string& value, bool allowEmpty)
{
    bool safe = (allowEmpty || !value.empty()) && value.size() <= kMaxRemoteValueLength;
    for (size_t i = 0; safe && i < value.size(); ++i)
        safe = IsCommandLineSafe(value[i]);
    if (!safe)
        WriteLog("[KQvnc]远程参数不合法[%s],不启动远程工具", name);
    return safe;
}

bool DirectViewerArguments(const std::string& host, const std::string& password, std::string& arguments)
{
    arguments.clear();
    if (!CheckRemoteValue("host", host) || !CheckRemoteValue("password", password))
        return false;
    arguments = "-host=" + host + " -password=" + password + " -scale=auto -showwallpaper=yes -user8bit=no";
    return true;
}

bool RelayViewerArguments(const std::string& relayHost, const std::string& password, const std::string& machineCode,
                          bool scaled, std::string& arguments)
{
    arguments.clear();
    if (!CheckRemoteValue("relay", relayHost) || !CheckRemoteValue("password", password) ||
        !CheckRemoteValue("machinecode", machineCode))
        return false;
    arguments = "-host=" + relayHost + ":" + std::to_string(kRelayPort) + " -password=" + password +
                " -machinecode=" + machineCode;
    if (scaled)
        arguments += " -scale=auto";
    return true;
}

std::wstring ConsoleToolPath(const wchar_t* relativePath)
{
    return AnsiToWideString(GetExeDir()) + L"\\" + relativePath;
}

bool StartViewer(const std::string& arguments, size_t maxLength)
{
    if (arguments.size() > maxLength) {
        WriteLog("[KQvnc]远程参数过长[%d],不启动远程工具", static_cast<int>(arguments.size()));
        return false;
    }
    return RunAsAdministratorHideArgs(ConsoleToolPath(L"tvnviewer.exe").c_str(),
                                      AnsiToWideString(arguments).c_str()) == 1;
}
