/*
 * Flattens a server list into strings, one per group or item row in list order, picking the form
 * by each row's dynamic type.
 */
#include "ListRowTexts.h"

#include "NetbarServerGroup.h"
#include "NetbarServerItem.h"
#include "NetbarServerList.h"

std::vector<std::wstring> RowTexts(NetbarServerList* list, RowMarks marks)
{
    const bool marked = marks == RowMarks::kShown;
    std::vector<std::wstring> texts;
    // A null list stops the loop before GetCount is called.
    for (int i = 0; list && i < list->GetCount(); ++i) {
        UiLib::CControlUI* row = list->GetItemAt(i);
        // Rows of other types add no text, so positions in the result can differ from positions in
        // the list.
        if (auto* group = dynamic_cast<CNetbarServerGroup*>(row)) {
            texts.push_back(L"G:" + group->GetGroupId() + (marked && group->IsExpanded() ? L"+" : L""));
        } else if (auto* item = dynamic_cast<NetbarServerItem*>(row)) {
            texts.push_back(item->GetInfoText() + (marked && !item->IsVisible() ? L"-" : L""));
        }
    }
    return texts;
}
