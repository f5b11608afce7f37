// The netbar list's mode as the pages set it, and a netbar opened from the list: its page, its
// row and its place in the history.
#include "DlgMain.h"

#include "NetbarServerList.h"
#include "OwnedMessage.h"
#include "TextConvert.h"
#include "WindowMessages.h"

void DlgMain::SetListMode(WPARAM mode, const char* gid)
{
    if (!m_allList) {
        return;
    }
    if (mode == 1) {
        m_allList->SelectRow(1);
    } else if (gid && *gid) {
        m_allList->SetLocateText(gid);
    } else if (mode == 0) {
        m_allList->ClearSelection();
        m_allList->SelectRow(0);
    }
}

void DlgMain::OpenNetbar(const NetbarInfo& record)
{
    std::string gid;
    WideToAnsi(record.gid, gid);
    OpenSingleBarPage(std::string(), gid);
    if (m_allList) {
        m_allList->Search(gid);
    }
    SendLentPointer(m_hWnd, WM_MAIN_ADD_HISTORY, 0, gid.c_str());
}
