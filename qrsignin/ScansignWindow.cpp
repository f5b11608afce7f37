#include "ScansignWindow.h"

#include <ole2.h>

#include <string>

#include "DuiLib.h"
#include "ScansignDlg.h"

namespace {

std::wstring ModuleFolder(HINSTANCE module)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The layouts and images come from the library's own zip resource.
void LoadLoginSkin(HINSTANCE module)
{
    DuiLib::CPaintManagerUI::SetResourceType(DuiLib::UILIB_ZIPRESOURCE);
    DuiLib::CPaintManagerUI::SetResourcePath(ModuleFolder(module) + L"skin\\skin\\");
    HRSRC info = FindResourceW(module, L"IDR_ZIPRES1", L"ZIPRES");
    HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
    const void* data = handle ? LockResource(handle) : nullptr;
    if (!data)
        return;
    DuiLib::CPaintManagerUI::SetResourceZip(data, SizeofResource(module, info));
    DuiLib::CResourceManager::GetInstance()->LoadResource(L"res.xml");
    FreeResource(handle);
}

}  // namespace

void RunQrSignIn(HINSTANCE module, HWND owner, wchar_t* token, int tokenCap, wchar_t* extra, int extraCap)
{
    CoInitialize(nullptr);
    OleInitialize(nullptr);
    DuiLib::CPaintManagerUI::SetInstance(module);
    LoadLoginSkin(module);
    {
        CScansignDlg dialog(ReadQrSignInAddresses());
        dialog.Create(owner, L"微信登录", 0x96C80000, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT);
        if (dialog.ShowModal() == CScansignDlg::kTokenFound) {
            CopyToCallerBuffer(dialog.GetToken(), token, tokenCap);
            CopyToCallerBuffer(dialog.GetExtra(), extra, extraCap);
        }
    }
    // The window and the WebBrowser's COM objects are gone: only now may OLE and COM go, and nothing of
    // this library may outlive the call, since the caller frees it right away.
    UnregisterClassW(L"third_login_window", module);
    DuiLib::CPaintManagerUI::Term();
    OleUninitialize();
    CoUninitialize();
}
