/*
 * Gives the list tests a real window that creates the lists, acts as their owner and records the
 * messages posted to it. MakeGroups supplies group records with predictable gids, and ItemWithGid
 * finds the row built from one of them.
 */
#include "ListHostSupport.h"

#include <cwchar>

#include "NetbarServerItem.h"
#include "UITestApi.h"

ListHost::ListHost()
{
    Create(nullptr, L"list host", WS_POPUP | WS_VISIBLE, 0, 0, 0, 1062, 755);
}

ListHost::~ListHost()
{
    // The window may already be gone, destroyed before its host.
    if (m_hWnd && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
}

UiLib::CControlUI* ListHost::CreateControl(const wchar_t* className)
{
    if (_wcsicmp(className, L"NetbarServerList") == 0) {
        return new CountingList;
    }
    return nullptr;
}

LRESULT ListHost::HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled)
{
    // Takes WM_USER up to 0xBFFF, and marks the message as handled once it is recorded.
    if (message >= WM_USER && message < 0xC000) {
        posted.push_back(message);
        handled = true;
    }
    return 0;
}

NetbarServerList* ListHost::List(const wchar_t* name)
{
    // A list has this host as its owner only after it was fetched here.
    auto* list = dynamic_cast<NetbarServerList*>(m_pm.FindControl(name));
    if (list) {
        list->SetOwner(this);
    }
    return list;
}

void ListHost::ShowPage(int page)
{
    static_cast<UiLib::CTabLayoutUI*>(m_pm.FindControl(L"tabFunction"))->SelectItem(page);
    // Laid out at once, because rows build their inner controls in SetPos.
    m_pm.EnsureLayout();
}

std::vector<NetbarGroupInfo> MakeGroups(int groups, int netbarsPerGroup)
{
    std::vector<NetbarGroupInfo> result;
    for (int i = 1; i <= groups; ++i) {
        NetbarGroupInfo group;
        group.id = std::to_wstring(i);
        group.name = L"g" + group.id;
        for (int j = 1; j <= netbarsPerGroup; ++j) {
            NetbarInfo netbar;
            // Netbar 3 of group 2 gets gid "203".
            netbar.gid = group.id + L"0" + std::to_wstring(j);
            netbar.name = L"n" + netbar.gid;
            netbar.groupId = group.id;
            netbar.groupName = group.name;
            // Every third netbar is offline: of 5, number 3 is, and the group's count becomes 4.
            netbar.online = j % 3 != 0;
            group.count += netbar.online;
            group.netbars.push_back(netbar);
        }
        result.push_back(group);
    }
    return result;
}

NetbarServerItem* ItemWithGid(NetbarServerList* list, const std::wstring& gid)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* item = dynamic_cast<NetbarServerItem*>(list->GetItemAt(i));
        if (item && item->GetGidText() == gid) {
            return item;
        }
    }
    return nullptr;
}
