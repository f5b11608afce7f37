#pragma once
// Remote codes: an id (machine code or tool id), "#", and a password.
#include <string>

enum RemoteCodeKind {
    RemoteCodeXt800 = 1,     // member "1", enciphered once more
    RemoteCodeTeamViewer = 2, // member "2", enciphered once more
    RemoteCodeTightVnc = 3,  // member "TightVnc", as it is
};

// Splits at the first "#": further "#" belong to the password. Without "#" both stay empty.
void SplitRemoteCode(const std::string& code, std::string& id, std::string& password);

// Reads one code out of the decrypted "remote" object of a remote-code answer; relayHost is its
// "RemoteServerIP". Success is id and password both non-empty.
void ParseRemoteCode(const std::string& remoteJson, std::string& id, int kind, std::string& password,
                     std::string& relayHost);
