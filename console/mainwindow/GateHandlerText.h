#pragma once
// The texts the main window's gate handler builds from the gate's packets and for the gate: the
// dashboard's chart script, the command-14 request and the forwarded remote-code answer.
#include <string>

// The fragment that blanks the chart when viewing ends: "C" and "M" of thirty values -1 each.
const std::string& NoPerformanceDataFragment();

// The page script for a performance fragment (JSON members in the ANSI code page), in UTF-16 as
// the page runs it: the fragment is parsed as an object's members and written again, so it can
// only fill "pars"; the whole JSON is escaped for a single-quoted script string. False (no
// script) when the fragment is no list of members.
bool BuildPerformanceScript(const char* fragment, std::wstring& script);

// Escapes text for a single-quoted JavaScript string, one UTF-16 unit at a time: backslash,
// quote, CR, LF, U+2028, U+2029, and "<" so that no "</script>" appears.
std::wstring EscapeForSingleQuotedScript(const std::wstring& text);

// The longest command-14 JSON the gate takes.
const size_t kMaxClientRemoteRequest = 214;
// {"CommandCode":14,"ip":"<clientIp>","type":<toolType>}; false when it would be too long.
bool BuildClientRemoteRequest(const std::string& clientIp, int toolType, std::string& json);

// What a forwarded answer (command 17) carries.
struct ForwardedRemoteCode {
    int type = -1;
    std::string authCode;  // "AuthCode" as sent: enciphered
};
enum class ForwardedParse { Ok, BadJson, BadCommand, OtherCommand };
ForwardedParse ParseForwardedMessage(const char* json, ForwardedRemoteCode& answer);
