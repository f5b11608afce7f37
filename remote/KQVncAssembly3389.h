#pragma once
// Remote control of a netbar server with the Windows Remote Desktop client: the page passes the
// host, port and user name enciphered; the console writes "TesselMgr.rdp" in the root of its
// drive (no password in it), starts mstsc from the system folder with it and removes it 2 s later.
#include <string>

#include "KQVncAssemblyBase.h"

class CKQVncAssembly3389 : public CKQVncAssemblyBase {
public:
    ~CKQVncAssembly3389() override = default;
    // Has no copy mode: it always starts the client.
    bool Launch(const rapidjson::Document& request, bool copyMode, ILaunchFailureView& failureView) override;
};

// Host, port and user name of the file, in the ANSI code page in which it is written.
struct RemoteDesktopTarget {
    std::string domain;
    std::string port;
    std::string username;
};
// The target of the request's param "remote": the shared-key cipher text, URL-safe, of a JSON
// object whose "3389" object holds "domain", "port" and "username" (UTF-8). False when it is
// missing or no such JSON, or when a value is one the file cannot carry (CheckRemoteFileValue;
// only the user name may be empty).
bool ReadRemoteDesktopTarget(const rapidjson::Value& param, RemoteDesktopTarget& target);
// The file's 24 settings lines, CR LF between them and none after the last.
std::string RemoteDesktopFileText(const std::string& domain, const std::string& port, const std::string& username);
// The console's drive letter followed by ":\TesselMgr.rdp".
std::wstring RemoteDesktopFilePath();
