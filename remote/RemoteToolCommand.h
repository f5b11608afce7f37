#pragma once
// What goes onto a remote tool's command line or into the Remote Desktop file, and how the tools
// are started. Every value that a peer or a page supplies (host, port, machine code, password,
// relay address, user name) passes one check, so that none can add an argument or a line; the
// tools start by their full path, never through a search path.
#include <string>

// The longest value a tool's command line or Remote Desktop file takes.
const size_t kMaxRemoteValueLength = 255;
// The longest TightVNC viewer argument text of a direct or relay connection.
const size_t kMaxViewerArguments = 127;
// The relay's TightVNC port.
const int kRelayPort = 12590;

// True when value is printable ASCII without a space or a double quote and at most
// kMaxRemoteValueLength characters; an empty value passes only when allowEmpty. A refused value
// is logged by its name, never by its text (it may be a password).
bool CheckRemoteValue(const char* name, const std::string& value, bool allowEmpty = false);
// A value of a Remote Desktop file line, given in UTF-8: any printable character, spaces and
// quotes included, but no control character (CR, LF, tab...) and no line or paragraph separator,
// at most kMaxRemoteValueLength characters; ansiValue is the value in the ANSI code page, in
// which the file is written, and a character that code page has no form of is refused. Logged
// like CheckRemoteValue.
bool CheckRemoteFileValue(const char* name, const std::string& utf8Value, std::string& ansiValue,
                          bool allowEmpty = false);

// The viewer's arguments, each value checked first; false (nothing built) when one is refused.
// Direct: "-host=<host> -password=<password> -scale=auto -showwallpaper=yes -user8bit=no".
bool DirectViewerArguments(const std::string& host, const std::string& password, std::string& arguments);
// Through the relay: "-host=<relay>:12590 -password=<password> -machinecode=<code>", then
// " -scale=auto" when scaled. An empty relay address (not resolved yet) is refused.
bool RelayViewerArguments(const std::string& relayHost, const std::string& password, const std::string& machineCode,
                          bool scaled, std::string& arguments);

// Starts "tvnviewer.exe" of the console's folder; the arguments never reach the log. Arguments
// longer than maxLength are refused, never cut (a cut could drop " -viewonly=yes"); without one
// only the command line's own limit applies.
bool StartViewer(const std::string& arguments, size_t maxLength = std::string::npos);
// The full path of a tool below the console's folder ("tvnviewer.exe", "vorpa\\vorpaclient.exe").
std::wstring ConsoleToolPath(const wchar_t* relativePath);
