#pragma once
// The header row of one group in a netbar list: name with "[online/total]", a triangle that
// folds the group's netbar rows in and out, and three filters (all, abnormal, offline).
#include <string>

#include "UIlib.h"

class INetbarListOwner;
class NetbarServerList;

class CNetbarServerGroup : public UiLib::CListContainerElementUI,
                           public UiLib::INotifyUI,
                           public UiLib::IDialogBuilderCallback {
public:
    enum Filter { kFilterAll = 1, kFilterAbnormal = 2, kFilterOffline = 3 };

    ~CNetbarServerGroup() override;
    const wchar_t* GetClass() const override { return L"NetbarServerGroup"; }

    // Finds its parts, once the row's controls are built.
    void Init();
    void SetGroupInfo(const std::wstring& name, int online, int total);
    std::wstring GetGroupId() const { return m_groupId; }
    void SetGroupId(const std::wstring& id) { m_groupId = id; }
    // The place of its group among the list's groups: ids need not be unique.
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    void SetListOwner(INetbarListOwner* owner) { m_owner = owner; }
    void SetList(NetbarServerList* list) { m_list = list; }
    bool IsExpanded() const { return m_expanded; }

    // Expanding builds the group's rows again (all shown, filter back on all); collapsing removes them.
    void ExpandGroup();
    void CollapseGroup();
    // Shows or hides the netbar rows of that group row in list by the filter.
    static void ApplyFilter(NetbarServerList* list, const CNetbarServerGroup* groupRow, int filter);

    void DoEvent(UiLib::TEventUI& event) override;
    void Notify(UiLib::TNotifyUI& msg) override;
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

private:
    void SetFilterImages(int filter);
    bool InGroupStrip(POINT pt) const;

    bool m_expanded = true;
    INetbarListOwner* m_owner = nullptr;
    NetbarServerList* m_list = nullptr;
    UiLib::CControlUI* m_btnAll = nullptr;
    UiLib::CControlUI* m_btnAbnormal = nullptr;
    UiLib::CControlUI* m_btnOffline = nullptr;
    int m_total = 0;
    std::wstring m_groupId;
    int m_groupIndex = -1;
    std::wstring m_name;
    UiLib::CControlUI* m_triangle = nullptr;
    UiLib::CControlUI* m_shadow = nullptr;
    UiLib::CControlUI* m_groupStrip = nullptr;
};
