#pragma once
// A list of netbars: "allList" (every group with its rows), "historyList" and "searchList" of the
// main window. Rows are built from "NetbarServerGroup.xml" and "NetbarServerItem.xml".
#include <set>
#include <string>
#include <vector>

#include "DelayedAction.h"
#include "NetbarInfo.h"
#include "UIlib.h"

class CNetbarServerGroup;
class INetbarListOwner;
class NetbarServerItem;

class NetbarServerList : public UiLib::CListUI, public UiLib::IDialogBuilderCallback {
public:
    enum Kind { kNoKind = -1, kAllList = 0, kHistoryList = 1, kSearchList = 2 };
    enum RowKind { kAppend = 0, kInsertAtTop = 1 };
    static constexpr UINT kDelayMs = 100;

    ~NetbarServerList() override;
    const wchar_t* GetClass() const override { return L"NetbarServerList"; }

    void SetOwner(INetbarListOwner* owner) { m_owner = owner; }
    INetbarListOwner* GetOwner() const { return m_owner; }
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }

    // The whole grouped list again from the owner's groups: every group, the all-netbars count,
    // the first row marked.
    void FillGroups();
    bool AddNetbar(const NetbarInfo& info, CNetbarServerGroup* groupRow, int rowKind);
    // A group's item rows belong to its group row: two groups may share an id. They come and go
    // in one pass each, however many rows stand below.
    void InsertGroupRows(CNetbarServerGroup* groupRow);
    void RemoveGroupRows(const CNetbarServerGroup* groupRow);
    // Every netbar row of gid shows name; a function entry is never renamed.
    void RenameNetbar(const std::wstring& gid, const std::wstring& name);

    // Latest order key first; the first row carries the highlight.
    void SortRows();
    // Writes text into the info label of the function entry called name.
    void HighlightByName(const std::wstring& name, const std::wstring& text);
    void ClearSelection();
    bool SelectRow(int index);
    // Expands the gid's group, highlights its visible row(s) and scrolls to the last one.
    void Search(const std::string& gid);
    void SetAllNetbarCount();
    size_t GetNetbarCount() const { return m_gids.size(); }

    // A gid to locate after the next reload of the groups.
    void SetLocateText(const std::string& gid) { m_locateText = gid; }
    const std::string& GetLocateText() const { return m_locateText; }
    // The two delayed actions: 100 ms later, on this thread.
    void StartLocate();
    void StartScroll(int y);

    void RemoveAll() override;
    bool Remove(UiLib::CControlUI* control) override;
    int RemoveItems(const std::function<bool(UiLib::CControlUI*)>& doomed) override;
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

private:
    // Shared by the AddGroup calls of one fill.
    struct FillState {
        INetbarListOwner* owner = nullptr;
        int groupCounter = 0;
        int rowKind = kAppend;
    };

    // A group's place is its counter in the fill, so only FillGroups adds groups.
    void AddGroup(const NetbarGroupInfo& group, FillState& state);
    NetbarServerItem* BuildItem(const NetbarInfo& info, CNetbarServerGroup* groupRow);
    bool PlaceItem(NetbarServerItem* row, const NetbarInfo& info, int index);
    CNetbarServerGroup* BuildGroupRow(const NetbarGroupInfo& group);
    // The owner's groups; none without an owner.
    const std::vector<NetbarGroupInfo>& Groups() const;
    const NetbarGroupInfo* GroupOf(const CNetbarServerGroup* groupRow) const;

    INetbarListOwner* m_owner = nullptr;
    int m_kind = kNoKind;
    std::set<std::wstring> m_gids;
    std::string m_locateText;
    CDelayedActions m_delayed;
};
