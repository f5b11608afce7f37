/*
 * Turns the owner's groups into rows and serves folding, renaming, sorting and searching on them.
 * FillGroups empties the list, adds each group through AddGroup, then writes the count and marks
 * the first row; later, a group row finds its record again by place and id when its rows are
 * inserted. The distinct gids gathered during the fill feed the count. The overridden removal
 * methods release the highlight before rows go, and the two delayed actions hold a pointer to the
 * list, so the destructor cancels them.
 */
#include "NetbarServerList.h"

#include <cwchar>

#include "LogWriter.h"
#include "NetbarListOwner.h"
#include "NetbarRowColours.h"
#include "NetbarServerGroup.h"
#include "NetbarServerItem.h"
#include "TextConvert.h"

namespace {

// The name a function entry compares by: "所有网吧数据 [12]" compares as "所有网吧数据".
std::wstring EntryNameWithoutCount(std::wstring text)
{
    // The last bracket counts: "a[b] [12]" becomes "a[b]". The cut starts one character earlier to
    // take the space too, so a bracket at position 0 is left alone.
    size_t bracket = text.rfind(L'[');
    if (bracket != std::wstring::npos && bracket >= 1) {
        text.erase(bracket - 1);
    }
    return text;
}

}  // namespace

NetbarServerList::~NetbarServerList()
{
    m_delayed.CancelAll();
    m_locateText.clear();
    m_gids.clear();
}

UiLib::CControlUI* NetbarServerList::CreateControl(const wchar_t* className)
{
    if (wcscmp(className, L"NetbarServerItem") == 0) {
        return new NetbarServerItem;
    }
    if (wcscmp(className, L"NetbarServerGroup") == 0) {
        return new CNetbarServerGroup;
    }
    return nullptr;
}

void NetbarServerList::RemoveAll()
{
    m_gids.clear();
    // The highlight pointer is static and outlives the rows, so it must let go of them before the
    // base class drops them.
    for (int i = 0; i < GetCount(); ++i) {
        if (auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(i))) {
            row->ReleaseHighlight();
        }
    }
    UiLib::CListUI::RemoveAll();
}

bool NetbarServerList::Remove(UiLib::CControlUI* control)
{
    if (auto* row = dynamic_cast<NetbarServerItem*>(control)) {
        // A row that is not in this list keeps its highlight.
        if (GetItemIndex(row) >= 0) {
            row->ReleaseHighlight();
        }
    }
    return UiLib::CListUI::Remove(control);
}

int NetbarServerList::RemoveItems(const std::function<bool(UiLib::CControlUI*)>& doomed)
{
    return UiLib::CListUI::RemoveItems([&doomed](UiLib::CControlUI* control) {
        if (!doomed(control)) {
            return false;
        }
        if (auto* row = dynamic_cast<NetbarServerItem*>(control)) {
            row->ReleaseHighlight();
        }
        return true;
    });
}

void NetbarServerList::FillGroups()
{
    RemoveAll();
    FillState state;
    state.owner = m_owner;
    for (const NetbarGroupInfo& group : Groups()) {
        AddGroup(group, state);
    }
    SetAllNetbarCount();
    SelectRow(0);
}

CNetbarServerGroup* NetbarServerList::BuildGroupRow(const NetbarGroupInfo& group)
{
    UiLib::CDialogBuilder builder;
    UiLib::CControlUI* built = m_manager ? builder.Create(L"NetbarServerGroup.xml", this, m_manager) : nullptr;
    auto* row = dynamic_cast<CNetbarServerGroup*>(built);
    if (!row) {
        delete built;
        WriteLog("[TesselMgr] Create NetbarServerGroup error.\n");
        return nullptr;
    }
    row->Init();
    // A group of 5 netbars with a count of 4 shows as [4/5].
    row->SetGroupInfo(group.name, group.count, static_cast<int>(group.netbars.size()));
    if (!Add(row)) {
        delete row;
        return nullptr;
    }
    return row;
}

void NetbarServerList::AddGroup(const NetbarGroupInfo& group, FillState& state)
{
    CNetbarServerGroup* row = nullptr;
    // The function group gets no header row, so its entries carry a null group row.
    if (group.id != FunctionGroupId) {
        row = BuildGroupRow(group);
        if (row) {
            // The fill adds the list's groups in order: the counter is the group's place.
            row->SetGroupIndex(state.groupCounter);
            row->SetGroupId(group.id);
            row->SetListOwner(state.owner);
            row->SetList(this);
            m_manager->AddNotifier(row);
            // Gathered before the folding below, so netbars of folded groups count as well; a gid
            // found in two groups counts once.
            for (const NetbarInfo& netbar : group.netbars) {
                m_gids.insert(netbar.gid);
            }
        }
    }
    // Only the function group and the first real group show their rows at first.
    if (state.groupCounter++ >= 2) {
        // The counter has moved on for every group, even one whose row could not be built, so it
        // stays in step with the owner's groups: places 0 and 1 go on below, place 2 and later
        // stop here.
        if (row) {
            row->CollapseGroup();
        }
        return;
    }
    for (const NetbarInfo& netbar : group.netbars) {
        AddNetbar(netbar, row, state.rowKind);
    }
}

NetbarServerItem* NetbarServerList::BuildItem(const NetbarInfo& info, CNetbarServerGroup* groupRow)
{
    // The row's inner controls come from its layout once it is shown.
    UiLib::CDialogBuilder builder;
    UiLib::CControlUI* built = m_manager ? builder.CreateRoot(NetbarServerItem::kLayoutFile, this, m_manager) : nullptr;
    auto* row = dynamic_cast<NetbarServerItem*>(built);
    if (!row) {
        delete built;
        WriteLog("[TesselMgr] Create NetbarServerItem error.\n");
        return nullptr;
    }
    if (info.IsFunctionEntry()) {
        if (info.name == kAllNetbarsEntryName) {
            row->SetFunctionIcon(L"images\\icon_bar.png");
        } else if (info.name == kMonitoringEntryName) {
            row->SetFunctionIcon(L"images\\icon_bar2.png");
        }
    } else {
        row->SetStatusIcon(info.online != 0, info.statusOk != 0);
    }
    row->SetListOwner(m_owner);
    row->SetGroupId(info.groupId);
    row->SetGroupRow(groupRow);
    row->SetOnline(info.online != 0);
    return row;
}

bool NetbarServerList::PlaceItem(NetbarServerItem* row, const NetbarInfo& info, int index)
{
    // On failure the row is deleted, so the caller must not touch it after a false result.
    if (!AddAt(row, index)) {
        delete row;
        WriteLog("[TesselMgr] Add item to list error.");
        return false;
    }
    // An item row handles no notifications: it is not registered for them.
    row->SetNetbarInfo(info);
    return true;
}

bool NetbarServerList::AddNetbar(const NetbarInfo& info, CNetbarServerGroup* groupRow, int rowKind)
{
    NetbarServerItem* row = BuildItem(info, groupRow);
    return row && PlaceItem(row, info, rowKind == kInsertAtTop ? 0 : GetCount());
}

const std::vector<NetbarGroupInfo>& NetbarServerList::Groups() const
{
    // Static, because the method returns a reference that must outlive the call.
    static const std::vector<NetbarGroupInfo> none;
    return m_owner ? m_owner->GetGroups() : none;
}

const NetbarGroupInfo* NetbarServerList::GroupOf(const CNetbarServerGroup* groupRow) const
{
    const std::vector<NetbarGroupInfo>& groups = Groups();
    const int index = groupRow ? groupRow->GetGroupIndex() : -1;
    // The place alone could name another group once the owner's groups change after a fill, and
    // the id alone may be shared, so both must match. Without a match the result is null, and
    // InsertGroupRows then does nothing.
    if (index < 0 || index >= static_cast<int>(groups.size()) || groups[index].id != groupRow->GetGroupId()) {
        return nullptr;
    }
    return &groups[index];
}

void NetbarServerList::InsertGroupRows(CNetbarServerGroup* groupRow)
{
    const NetbarGroupInfo* group = GroupOf(groupRow);
    if (!group || !groupRow->FindSubControl(L"NetBarItemNameInfo")) {
        return;
    }
    // The rows are built detached and then inserted in one go under the group row: with the group
    // row at index 4, three netbars land at 5, 6 and 7.
    std::vector<UiLib::CControlUI*> rows;
    rows.reserve(group->netbars.size());
    for (const NetbarInfo& netbar : group->netbars) {
        if (NetbarServerItem* row = BuildItem(netbar, groupRow)) {
            row->SetNetbarInfo(netbar);
            rows.push_back(row);
        }
    }
    // Row by row, each insertion would renumber every row below the group.
    if (!InsertItems(GetItemIndex(groupRow) + 1, rows)) {
        for (UiLib::CControlUI* row : rows) {
            delete row;
        }
        WriteLog("[TesselMgr] Add item to list error.");
    }
}

void NetbarServerList::RemoveGroupRows(const CNetbarServerGroup* groupRow)
{
    RemoveItems([groupRow](UiLib::CControlUI* control) {
        auto* row = dynamic_cast<NetbarServerItem*>(control);
        // A null groupRow would match the rows that have no group row, such as the function
        // entries.
        return row && row->HasNameLabel() && row->GetGroupRow() == groupRow;
    });
}

void NetbarServerList::RenameNetbar(const std::wstring& gid, const std::wstring& name)
{
    // Runs to the end, since the same gid may have a row in several groups.
    for (int i = 0; i < GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(i));
        if (row && !row->IsFunctionEntry() && row->GetGidText() == gid) {
            row->SetNameText(name);
        }
    }
}

void NetbarServerList::SortRows()
{
    SortItems([](UiLib::CControlUI* a, UiLib::CControlUI* b) {
        auto* first = dynamic_cast<NetbarServerItem*>(a);
        auto* second = dynamic_cast<NetbarServerItem*>(b);
        return first && second && first->GetOrderKey() > second->GetOrderKey();
    });
    // Row 0 takes the highlight off its former row first; painting the others plain then leaves
    // the pointer on row 0.
    for (int i = 0; i < GetCount(); ++i) {
        if (auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(i))) {
            row->SetItemBackground(i == 0 ? kRowHighlightColour : kRowPlainColour);
        }
    }
}

// Changes the info label of the first matching entry and stops; the window's highlight does not
// move.
void NetbarServerList::HighlightByName(const std::wstring& name, const std::wstring& text)
{
    for (int i = 0; i < GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(i));
        if (!row || !row->HasNameLabel() || !row->HasInfoLabel() || !row->IsFunctionEntry()) {
            continue;
        }
        if (EntryNameWithoutCount(row->GetName()) != name) {
            continue;
        }
        row->SetInfoText(text, kCounterTextColour);
        return;
    }
}

void NetbarServerList::SetAllNetbarCount()
{
    for (int i = 0; i < GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(i));
        // Also finds a name that already has a count, which is replaced and not extended: with 15
        // gids, "[12]" becomes "[15]".
        if (row && row->IsFunctionEntry() && row->GetName().find(kAllNetbarsEntryName) != std::wstring::npos) {
            wchar_t text[64];
            swprintf(text, 64, L"%ls [%d]", kAllNetbarsEntryName, static_cast<int>(m_gids.size()));
            row->SetNameText(text);
            return;
        }
    }
}

void NetbarServerList::ClearSelection()
{
    for (int i = 0; i < GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(i));
        if (row && row->HasNameLabel()) {
            row->SetItemBackground(kRowPlainColour);
        }
    }
}

bool NetbarServerList::SelectRow(int index)
{
    auto* row = dynamic_cast<NetbarServerItem*>(GetItemAt(index));
    if (!row || !row->HasIcon()) {
        return false;
    }
    row->SetItemBackground(kRowHighlightColour);
    return true;
}

void NetbarServerList::Search(const std::string& gid)
{
    const std::wstring wideGid = AnsiToWideString(gid);
    // A negative index means no group to expand; the rows are still walked and compared.
    const int groupIndex = FindNetbar(Groups(), wideGid).group;
    // Grows by the height of each visible row passed, so at a match it is the top of that row: the
    // second netbar under a first, expanded group row gets kGroupRowExpandedHeight +
    // kItemRowHeight.
    int y = 0;
    // Expanding a group inserts its rows right after it; the walk then goes through them.
    for (int i = 0; i < GetCount(); ++i) {
        UiLib::CControlUI* control = GetItemAt(i);
        if (auto* groupRow = dynamic_cast<CNetbarServerGroup*>(control)) {
            if (groupIndex >= 0 && groupRow->GetGroupIndex() == groupIndex) {
                groupRow->ExpandGroup();
            }
            y += groupRow->IsExpanded() ? kGroupRowExpandedHeight : kGroupRowCollapsedHeight;
        } else if (auto* row = dynamic_cast<NetbarServerItem*>(control)) {
            // Rows hidden by a filter add no height and keep their colour.
            if (!row->IsVisible()) {
                continue;
            }
            if (!row->IsFunctionEntry() && row->GetGidText() == wideGid) {
                row->SetItemBackground(kRowHighlightColour);
                StartScroll(y);
            } else {
                row->SetItemBackground(kRowPlainColour);
            }
            y += kItemRowHeight;
        }
    }
}

void NetbarServerList::StartScroll(int y)
{
    m_delayed.RunAfter(kDelayMs, [this, y] { SetScrollPos(SIZE{GetScrollPos().cx, y}); });
}

void NetbarServerList::StartLocate()
{
    m_delayed.RunAfter(kDelayMs, [this] {
        // Read when the action runs, so a gid set in the meantime is the one searched. Cleared
        // before the search, so that one text is used once.
        std::string gid = m_locateText;
        m_locateText.clear();
        Search(gid);
    });
}
