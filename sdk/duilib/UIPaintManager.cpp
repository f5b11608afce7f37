#include "UIPaintManager.h"

#include "UIResourceManager.h"
#include "UIWebBrowser.h"

namespace DuiLib {

int CPaintManagerUI::s_resourceType = 0;

void CPaintManagerUI::Term()
{
    UnregisterClassW(CWebBrowserUI::kViewClass, GetInstance());
    CResourceManager::GetInstance()->ResetResource();
    UiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
}

}  // namespace DuiLib
