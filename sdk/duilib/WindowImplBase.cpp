#include "WindowImplBase.h"

#include <cwchar>

#include "UIPaintManager.h"
#include "UIResourceManager.h"
#include "UIWebBrowser.h"

namespace DuiLib {

void WindowImplBase::OnFinalMessage(HWND hwnd) { IWindowBase::OnFinalMessage(hwnd); }

LRESULT WindowImplBase::OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    return IWindowBase::OnCreate(message, wParam, lParam, handled);
}

UiLib::CControlUI* WindowImplBase::CreateControl(const wchar_t* className)
{
    if (wcscmp(className, L"WebBrowser") == 0) {
        return new CWebBrowserUI;
    }
    return nullptr;
}

const wchar_t* WindowImplBase::GetLayoutFile() const
{
    return CResourceManager::GetInstance()->GetLayoutFile(GetSkinFile());
}

int WindowImplBase::GetLayoutResourceType() const
{
    return CPaintManagerUI::GetResourceType() == UILIB_ZIPRESOURCE ? UiLib::UILIB_ZIP : 0;
}

}  // namespace DuiLib
