#pragma once
// The main window's layout in a plain window of the library, holding three netbar lists, for
// driving the lists and their rows through real mouse messages.
#include <string>
#include <vector>

#include "ListRowTexts.h"
#include "NetbarListOwner.h"
#include "NetbarServerList.h"
#include "UITestApi.h"
#include "WindowBase.h"

// A netbar list that counts how rows come in: one at a time, or a batch in one pass.
class CountingList : public NetbarServerList {
public:
    bool AddAt(UiLib::CControlUI* control, int index) override
    {
        ++singleInserts;
        return NetbarServerList::AddAt(control, index);
    }
    bool InsertItems(int index, const std::vector<UiLib::CControlUI*>& controls) override
    {
        ++batchInserts;
        return NetbarServerList::InsertItems(index, controls);
    }
    int singleInserts = 0;
    int batchInserts = 0;
};

class ListHost : public IWindowBase, public INetbarListOwner {
public:
    ListHost();
    ~ListHost() override;
    const wchar_t* GetWindowClassName() const override { return L"NetbarListHost"; }
    const wchar_t* GetLayoutFile() const override { return L"main.xml"; }
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;
    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    HWND GetOwnerWindow() const override { return m_hWnd; }
    void OpenPendingListPage() override { opened.push_back("pending"); }
    void OpenSingleBarPage(const std::string& serverCode, const std::string& gid) override
    {
        opened.push_back("single:" + serverCode + ":" + gid);
    }
    const std::vector<NetbarGroupInfo>& GetGroups() const override { return groups; }

    NetbarServerList* List(const wchar_t* name);
    // Shows the tab page that holds the list.
    void ShowPage(int page);

    // What "allList" shows, the function group first.
    std::vector<NetbarGroupInfo> groups;
    std::vector<std::string> opened;
    std::vector<UINT> posted;
};

// Groups named "g<i>" with ids "<i>" and gids "<i>0<j>"; online unless j is a multiple of three.
std::vector<NetbarGroupInfo> MakeGroups(int groups, int netbarsPerGroup);

NetbarServerItem* ItemWithGid(NetbarServerList* list, const std::wstring& gid);
