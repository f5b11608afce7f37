// The left column's pages: the search that "edtSearch" drives and the refresh results that
// rebuild and mark "allList".
#include "DlgMain.h"

#include <cwchar>

#include "CriticalSectionLock.h"
#include "GroupRules.h"
#include "NetbarParsing.h"
#include "NetbarServerList.h"
#include "WindowMessages.h"

namespace {

const wchar_t kSearchPlaceholder[] = L"搜索";
constexpr int kSearchPage = 2;
// The timer repeats at this interval for as long as a search stands, until SearchIdleCheck finds
// the edit cleared and kills it.
constexpr UINT kSearchIdleMs = 10;

}  // namespace

// Polls the edit while search results are shown. Once its text is empty or the placeholder, the
// tab saved by SearchNetbars comes back and the results are dropped.
void DlgMain::SearchIdleCheck()
{
    UiLib::CControlUI* edit = SearchEdit();
    if (!edit) {
        return;
    }
    const std::wstring text = edit->GetText();
    if (text.empty() || text == kSearchPlaceholder) {
        KillTimer(m_hWnd, kSearchIdleTimer);
        SelectTab(m_savedTab);
        if (m_savedTab != kSearchPage) {
            SetTabFlags(m_savedTab);
        }
        m_savedTab = kNoSavedTab;
        if (m_searchList) {
            m_searchList->RemoveAll();
        }
    }
    edit->SetFocus();
    if (auto* native = dynamic_cast<UiLib::CEditUI*>(edit)) {
        // Equal start and end put the caret after the last character with nothing selected.
        const long end = static_cast<long>(text.size());
        native->SetSel(end, end);
    }
}

void DlgMain::SearchNetbars()
{
    UiLib::CControlUI* edit = SearchEdit();
    const std::wstring text = edit ? edit->GetText() : std::wstring();
    if (text.empty()) {
        return;
    }
    const std::vector<const NetbarInfo*> matches = FindSearchMatches(m_groups, text);
    if (matches.empty()) {
        const int page = CurrentTab();
        SelectTab(page);
        if (page != kSearchPage) {
            SetTabFlags(page);
        }
        if (m_searchList) {
            m_searchList->RemoveAll();
        }
        return;
    }
    // Saved by the first search only. Typing "a" and then "ab" from tab 1 saves 1 once; saving
    // again would record the search page itself, and clearing the edit would not lead back.
    if (m_savedTab == kNoSavedTab) {
        m_savedTab = CurrentTab();
    }
    SelectTab(kSearchPage);
    if (m_searchList) {
        m_searchList->RemoveAll();
        for (const NetbarInfo* netbar : matches) {
            m_searchList->AddNetbar(*netbar, nullptr, NetbarServerList::kAppend);
        }
    }
    SetTimer(m_hWnd, kSearchIdleTimer, kSearchIdleMs, nullptr);
}

// A null text leaves the groups and rows as they are, and only a pending locate is started.
LRESULT DlgMain::OnGroupsLoaded(const std::string* text, bool& handled)
{
    if (text) {
        if (m_allList) {
            m_allList->RemoveAll();
        }
        ClearGroups();
        ParseGroups(*text);
        SelectTab(0);
        SetTabFlags(0);
    }
    if (m_allList && !m_allList->GetLocateText().empty()) {
        m_allList->StartLocate();
    }
    handled = true;
    return 0;
}

void DlgMain::OnAbnormalNetbars(const std::string& text)
{
    // The new set replaces the old one whole, under the lock OnGroupsReady holds while it marks
    // the groups from it.
    CLock hold(m_abnormalLock);
    m_abnormalGids = ParseAbnormalGids(text);
}

void DlgMain::OnPendingCounts(const PendingCounts& counts)
{
    // Kept: every fill builds the function entries again with their first texts, and the counts
    // may come before the fill or not come with it at all.
    m_pendingCounts = counts;
    ShowPendingCounts();
}

void DlgMain::ShowPendingCounts()
{
    if (!m_allList || !m_pendingCounts) {
        return;
    }
    wchar_t text[64];
    // With red 3 and all 12 the entry shows "3/12".
    swprintf(text, 64, L"%d/%d", m_pendingCounts->red, m_pendingCounts->all);
    m_allList->HighlightByName(kMonitoringEntryName, text);
    swprintf(text, 64, L"报警数据%d条", m_pendingCounts->num);
    m_allList->HighlightByName(kAllNetbarsEntryName, text);
}

void DlgMain::OnGroupsReady()
{
    if (!m_allList) {
        return;
    }
    {
        CLock hold(m_abnormalLock);
        // Marked before the fill, under the lock that LookupNetbarState takes to read a netbar's
        // state.
        MarkAbnormalNetbars(m_groups, m_abnormalGids);
    }
    m_allList->SetOwner(this);
    m_allList->FillGroups();
    ShowPendingCounts();
    // Started once, and only now that groups are present: AddHistory drops a gid it cannot find in
    // them. Later refreshes do not load the history again.
    if (!m_historyLoadStarted) {
        m_historyLoadStarted = true;
        StartLoadHistory();
    }
}

void DlgMain::ParseGroups(const std::string& text)
{
    std::vector<NetbarGroupInfo> parsed = ParseGroupList(text);
    for (NetbarGroupInfo& group : parsed) {
        m_groups.push_back(std::move(group));
    }
    // Posted, not sent, so the list is filled after the current handler has returned; it is posted
    // even when the text held no groups.
    PostMessageW(WM_MAIN_GROUPS_READY, 1, 0);
}

// Keeps only the function group, which the parsed groups are then appended behind. Pointers to the
// other groups' netbars are dead once this returns.
void DlgMain::ClearGroups()
{
    std::vector<NetbarGroupInfo> kept;
    for (NetbarGroupInfo& group : m_groups) {
        if (group.id == FunctionGroupId) {
            kept.push_back(std::move(group));
        }
    }
    m_groups.swap(kept);
}
