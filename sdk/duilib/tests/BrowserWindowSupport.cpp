#include "BrowserWindowSupport.h"

#include <utility>

#include "UITestApi.h"

void BrowserWindow::PrepareWindow()
{
    browser = dynamic_cast<DuiLib::CWebBrowserUI*>(m_pm.FindControl(L"webBrowser"));
    if (browser)
        browser->SetWebBrowserEventHandler(this);
}

void BrowserWindow::OnNavigateComplete(IDispatch*, VARIANT* url) { events.push_back(L"complete " + std::wstring(url->bstrVal)); }

void BrowserWindow::OnDocumentComplete(IDispatch*, VARIANT* url) { events.push_back(L"document " + std::wstring(url->bstrVal)); }

void BrowserWindow::OnNavigateError(IDispatch*, VARIANT* url, int) { events.push_back(L"error " + std::wstring(url->bstrVal)); }

void LoadBrowserSkin()
{
    HRSRC info = FindResourceW(nullptr, L"IDR_ZIPRES1", L"ZIPRES");
    ASSERT_NE(nullptr, info);
    DuiLib::CPaintManagerUI::SetResourceType(DuiLib::UILIB_ZIPRESOURCE);
    DuiLib::CPaintManagerUI::SetResourceZip(LockResource(LoadResource(nullptr, info)), SizeofResource(nullptr, info));
    ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadResource(L"res.xml"));
}

void OpenBrowserWindow(BrowserWindow& window)
{
    ASSERT_NE(nullptr, window.Create(nullptr, L"browser", WS_POPUP, 0, 0, 0, 0, 0));
    ASSERT_NE(nullptr, window.browser);
}

bool WaitForBrowserEvents(BrowserWindow& window, size_t count)
{
    std::pair<BrowserWindow*, size_t> wanted(&window, count);
    return UiLib::Testing::PumpUntil(
        [](void* context) {
            auto* pair = static_cast<std::pair<BrowserWindow*, size_t>*>(context);
            return pair->first->events.size() >= pair->second;
        },
        &wanted, 10000);
}
