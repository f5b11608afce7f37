#include "RemoteCodeFetch.h"

#include <windows.h>

#include <cstring>

#include "ConsoleWindowNames.h"
#include "JsonAccess.h"
#include "KQVncAssemblyBase.h"
#include "LogWriter.h"
#include "OwnedMessage.h"
#include "RemoteWindowMessages.h"
#include "WebApiClient.h"

namespace {

bool IsOwnWindow(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

bool PutOnOpenClipboard(const std::string& text)
{
    EmptyClipboard();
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

void ShowLoadingFailure(const std::string& errorText)
{
    // Only this console's own window: the text's address means nothing to another program.
    HWND loading = FindWindowW(nullptr, kServerLoadingTitle);
    if (!loading || !IsOwnWindow(loading))
        return;
    auto* text = new std::string(errorText);
    // The window reads only a text noted in the process's record as lent with the message.
    NoteHandedOutPointer(WM_LOADING_FAILED, text->c_str());
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(loading, WM_LOADING_FAILED, 0, reinterpret_cast<LPARAM>(text->c_str()),
                            SMTO_BLOCK | SMTO_ABORTIFHUNG, kLoadingSendTimeoutMs, &result)) {
        ForgetHandedOutPointer(WM_LOADING_FAILED, text->c_str());
        delete text;
        return;
    }
    // A message that timed out may still be handled later: its text stays valid and lent for good.
    WriteLog("[KQvnc]加载窗口未响应");
}

bool FetchRemoteCode(const rapidjson::Document& request, bool copyMode, std::string& machineCode,
                     std::string& password, std::string& relayHost)
{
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
        ShowLoadingFailure(error);
    PostRemoteCodeResult(false);
    return false;
}
