// The service's pages in the main window's one browser: the dashboard (which creates the browser
// the first time), the pending list and a single netbar.
#include "DlgMain.h"

#include "CriticalSectionLock.h"
#include "DragHook.h"
#include "OwnedMessage.h"
#include "PageAddresses.h"
#include "Settings.h"
#include "WindowMessages.h"

namespace {

// The page stands right of the netbar list.
constexpr LONG kListWidth = 310;

}  // namespace

void DlgMain::OpenDashboardThread()
{
    if (m_openerShowsDashboard) {
        ShowDashboard(m_openerArea);
    }
}

void DlgMain::OpenDashboardPage()
{
    if (CurrentTab() != 0) {
        return;
    }
    RECT area;
    GetClientRect(m_hWnd, &area);
    ShowDashboard(area);
}

void DlgMain::ShowDashboard(const RECT& clientArea)
{
    const std::string address = DashboardAddress(GetSettings().webServiceUrl, GetWebToken());
    bool created;
    {
        CLock hold(m_browserLock);
        created = m_browserCreated;
        if (!created) {
            m_browserCreated = true;
            RECT area = clientArea;
            area.left += kListWidth;
            // The host only posts the creation to its own thread, so the lock is not held long;
            // that thread's first events wait for it and find m_browser set.
            CCEF3BrowserDelegate<DlgMain> events(this, &DlgMain::OnBrowserEvent);
            m_browser = m_environment.CreatePageBrowser(m_hWnd, area, address, events);
        }
    }
    if (created) {
        Navigate(address);
    }
    ::PostMessageW(m_hWnd, WM_MAIN_LIST_MODE, 0, 0);
}

std::shared_ptr<IPageBrowser> DlgMain::PageBrowser()
{
    CLock hold(m_browserLock);
    return m_browser;
}

void DlgMain::Navigate(const std::string& address)
{
    if (std::shared_ptr<IPageBrowser> browser = PageBrowser()) {
        browser->NavigateTo(address);
    }
    SetPerformanceViewing("", false);
}

void DlgMain::RunPageScript(const std::wstring& script)
{
    if (std::shared_ptr<IPageBrowser> browser = PageBrowser()) {
        browser->RunScript(script);
    }
}

bool DlgMain::OnBrowserEvent(int eventType, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, int)
{
    if (eventType == BrowserCreated && browser) {
        PrepareBrowserWindow(browser->GetHost()->GetWindowHandle());
    } else if (eventType == LoadEnd) {
        ShowBrowserOnFirstLoad();
    }
    return true;
}

void DlgMain::PrepareBrowserWindow(HWND browserWindow)
{
    // Nothing may be dropped onto the page; the top strip of the page drags the window.
    RevokeDragDrop(GetWindow(browserWindow, GW_CHILD));
    InstallDragHook(GetWindowThreadProcessId(browserWindow, nullptr));
}

void DlgMain::ShowBrowserOnFirstLoad()
{
    if (m_browserShown) {
        return;
    }
    if (std::shared_ptr<IPageBrowser> browser = PageBrowser()) {
        browser->Show();
        m_browserShown = 1;
    }
}

void DlgMain::OpenPendingListPage()
{
    Navigate(PendingListAddress(GetSettings().webServiceUrl, GetWebToken()));
    PostMessageW(WM_MAIN_LIST_MODE, 1, 0);
}

void DlgMain::OpenSingleBarPage(const std::string& serverCode, const std::string& gid)
{
    Navigate(SingleBarAddress(GetSettings().webServiceUrl, GetWebToken(), gid, serverCode));
    SendLentPointer(m_hWnd, WM_MAIN_ADD_HISTORY, 0, gid.c_str());
}
