/*
 * Builds the argument text of the TightVNC viewer from checked values and starts the viewer with
 * it. The argument builders run each value through CheckRemoteValue before joining them;
 * StartViewer then looks only at the length of the finished text, not at its contents. Values for
 * a Remote Desktop file go through CheckRemoteFileValue instead, which works on the wide form and
 * hands back the ANSI text.
 */
#include "RemoteToolCommand.h"

#include <windows.h>

#include "Files.h"
#include "LogWriter.h"
#include "Processes.h"
#include "TextConvert.h"

namespace {

// Bytes from 0x80 up fail whether char is signed or not: signed they are negative, unsigned they
// exceed 0x7E.
bool IsCommandLineSafe(char c)
{
    return c > ' ' && c < 0x7F && c != '"';
}

// Control characters (C0, DEL, C1) and the line and paragraph separators would break the line.
bool IsFileLineSafe(wchar_t c)
{
    return c >= L' ' && (c < 0x7F || c > 0x9F) && c != 0x2028 && c != 0x2029;
}

template <class Text, class Safe>
bool IsValueSafe(const Text& value, bool allowEmpty, Safe safeUnit)
{
    // The length counts units of Text: bytes in a std::string, UTF-16 units in a std::wstring.
    bool safe = (allowEmpty || !value.empty()) && value.size() <= kMaxRemoteValueLength;
    for (size_t i = 0; safe && i < value.size(); ++i)
        safe = safeUnit(value[i]);
    return safe;
}

// Returns false in every case, so a check can end in it after ||.
bool RefuseValue(const char* name)
{
    WriteLog("[KQvnc]远程参数不合法[%s],不启动远程工具", name);
    return false;
}

} // namespace

bool CheckRemoteValue(const char* name, const std::string& value, bool allowEmpty)
{
    return IsValueSafe(value, allowEmpty, IsCommandLineSafe) || RefuseValue(name);
}

bool CheckRemoteFileValue(const char* name, const std::string& utf8Value, std::string& ansiValue, bool allowEmpty)
{
    // Bytes that are no UTF-8 become U+FFFD, which the code page has no form of.
    std::wstring wide;
    if (Utf8ToWide(utf8Value, wide) && IsValueSafe(wide, allowEmpty, IsFileLineSafe) && WideToAnsiExact(wide, ansiValue))
        return true;
    // A refused value leaves no text behind that a caller could still write into the file.
    ansiValue.clear();
    return RefuseValue(name);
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
