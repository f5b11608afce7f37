#pragma once
// The server remote code that the TightVNC launcher fetches from the web service, and what the
// fetch tells the console's windows.
#include <string>

#include <rapidjson/document.h>

#include "LaunchFailureView.h"

// Reads "param" of the page command: "server_code" (else "mac") selects the service call; copyMode
// puts "<machine code>#<password>" on the clipboard as CF_TEXT. True when a code was obtained
// (and, in copy mode, copied). A service error text goes to failureView.
bool FetchRemoteCode(const rapidjson::Document& request, bool copyMode, std::string& machineCode,
                     std::string& password, std::string& relayHost, ILaunchFailureView& failureView);
// Posts WM_MAIN_REMOTE_CODE_RESULT (wParam 1 or 0) to the main window, when there is one.
void PostRemoteCodeResult(bool ok);
// Puts text on the clipboard as CF_TEXT; false when the clipboard could not take it.
bool CopyTextToClipboard(const std::string& text);
