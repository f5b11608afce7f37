// The service's pages in the main window's one browser: the dashboard (which creates the browser
// the first time), the pending list and a single netbar.
#include "DlgMain.h"

#include "CriticalSectionLock.h"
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
            m_browser = m_environment.CreatePageBrowser(m_hWnd, area, address);
        }
    }
    if (created) {
        Navigate(address);
    }
    ::PostMessageW(m_hWnd, WM_MAIN_LIST_MODE, 0, 0);
}

void DlgMain::Navigate(const std::string& address)
{
    std::shared_ptr<IPageBrowser> browser;
    {
        CLock hold(m_browserLock);
        browser = m_browser;
    }
    if (browser) {
        browser->NavigateTo(address);
    }
    SetPerformanceViewing("", false);
}

void DlgMain::OpenPendingListPage()
{
    Navigate(PendingListAddress(GetSettings().webServiceUrl, GetWebToken()));
    PostMessageW(WM_MAIN_LIST_MODE, 1, 0);
}

void DlgMain::OpenSingleBarPage(const std::string& serverCode, const std::string& gid)
{
    Navigate(SingleBarAddress(GetSettings().webServiceUrl, GetWebToken(), gid, serverCode));
    ::SendMessageW(m_hWnd, WM_MAIN_ADD_HISTORY, 0, reinterpret_cast<LPARAM>(gid.c_str()));
}
