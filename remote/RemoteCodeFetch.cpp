/*
 * Asks the web service for the machine code and password of a remote session and, in copy mode,
 * puts them on the clipboard. FetchRemoteCode ends each of its paths by posting the outcome to the
 * main window, so a caller need not report it again. The posted flag and the returned one agree.
 */
#include "RemoteCodeFetch.h"

#include <windows.h>

#include <cstring>

#include "ConsoleWindowNames.h"
#include "JsonAccess.h"
#include "KQVncAssemblyBase.h"
#include "RemoteWindowMessages.h"
#include "WebApiClient.h"

namespace {

bool PutOnOpenClipboard(const std::string& text)
{
    EmptyClipboard();
    // SetClipboardData wants movable memory; the extra byte holds the zero that ends CF_TEXT.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, text.size() + 1);
    if (!block)
        return false;
    void* bytes = GlobalLock(block);
    if (!bytes) {
        GlobalFree(block);
        return false;
    }
    memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // The clipboard owns the block once it took it.
    if (SetClipboardData(CF_TEXT, block))
        return true;
    GlobalFree(block);
    return false;
}

} // namespace

bool CopyTextToClipboard(const std::string& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    // The copying sits in its own function so that its early returns still reach CloseClipboard.
    bool copied = PutOnOpenClipboard(text);
    CloseClipboard();
    return copied;
}

void PostRemoteCodeResult(bool ok)
{
    HWND mainWindow = FindWindowW(kMainWindowClass, kConsoleTitle);
    if (mainWindow)
        PostMessageW(mainWindow, WM_MAIN_REMOTE_CODE_RESULT, ok ? 1 : 0, 0);
}

bool FetchRemoteCode(const rapidjson::Document& request, bool copyMode, std::string& machineCode,
                     std::string& password, std::string& relayHost, ILaunchFailureView& failureView)
{
    // Cleared first, because after the service call an empty machine code or password is what
    // marks a failed fetch.
    machineCode.clear();
    password.clear();
    relayHost.clear();
    const rapidjson::Value* param = RequestParam(request);
    if (!param) {
        PostRemoteCodeResult(false);
        return false;
    }
    std::string serverCode = GetJsonString(*param, "server_code");
    std::string gid = GetJsonString(*param, "gid");
    std::string mac = GetJsonString(*param, "mac");
    std::string error;
    // The server code wins when both are given. The mac branch fills neither relayHost nor error,
    // so its failure shows no text.
    if (!serverCode.empty())
        error = GetWebApiClient().GetServerRemote(gid, serverCode, machineCode, password, relayHost);
    else if (!mac.empty())
        GetWebApiClient().GetClientRemote(gid, mac, machineCode, password);
    if (!machineCode.empty() && !password.empty()) {
        bool ok = !copyMode || CopyTextToClipboard(machineCode + "#" + password);
        PostRemoteCodeResult(ok);
        return ok;
    }
    if (!error.empty())
        failureView.ShowFailure(error);
    PostRemoteCodeResult(false);
    return false;
}
