#include "NetbarServerGroup.h"

#include <cwchar>

#include "NetbarRowColours.h"
#include "NetbarServerItem.h"
#include "NetbarServerList.h"

CNetbarServerGroup::~CNetbarServerGroup()
{
    if (m_manager) {
        m_manager->RemoveNotifier(this);
    }
}

void CNetbarServerGroup::Init()
{
    m_triangle = FindSubControl(L"NetBarInfoGroupInfo");
    m_shadow = FindSubControl(L"NetBarInfoGroupShardow");
    m_btnAll = FindSubControl(L"btnAllNetBarList");
    m_btnAbnormal = FindSubControl(L"btnOnLineNetBarList");
    m_btnOffline = FindSubControl(L"btnOffLineBarList");
    m_groupStrip = FindSubControl(L"hrlLayoutGroup");
}

void CNetbarServerGroup::SetGroupInfo(const std::wstring& name, int online, int total)
{
    m_total = total;
    m_name = name;
    if (UiLib::CControlUI* label = FindSubControl(L"NetBarItemNameInfo")) {
        wchar_t counts[64];
        swprintf(counts, 64, L"[%d/%d]", online, total);
        label->SetText(name + L" " + counts);
    }
}

void CNetbarServerGroup::ExpandGroup()
{
    if (m_expanded) {
        return;
    }
    if (m_triangle) {
        m_triangle->SetBkImage(L"images\\icon_triangle_unfold.png");
    }
    SetFixedHeight(kGroupRowExpandedHeight);
    if (m_list) {
        m_list->InsertGroupRows(this);
    }
    SetFilterImages(kFilterAll);
    m_expanded = true;
}

void CNetbarServerGroup::CollapseGroup()
{
    if (!m_expanded) {
        return;
    }
    if (m_triangle) {
        m_triangle->SetBkImage(L"images\\icon_triangle_up.png");
    }
    SetFixedHeight(kGroupRowCollapsedHeight);
    if (m_list) {
        m_list->RemoveGroupRows(this);
    }
    m_expanded = false;
}

void CNetbarServerGroup::SetFilterImages(int filter)
{
    struct Images {
        UiLib::CControlUI* button;
        const wchar_t* normal;
        const wchar_t* on;
        int filter;
    };
    const Images buttons[] = {
        {m_btnAll, L"images\\btn1_normal.png", L"images\\btn1_on.png", kFilterAll},
        {m_btnAbnormal, L"images\\btn2_normal.png", L"images\\btn2_on.png", kFilterAbnormal},
        {m_btnOffline, L"images\\btn3_normal.png", L"images\\btn3_on.png", kFilterOffline},
    };
    for (const Images& each : buttons) {
        if (auto* button = dynamic_cast<UiLib::CButtonUI*>(each.button)) {
            button->SetNormalImage(each.filter == filter ? each.on : each.normal);
        }
    }
}

void CNetbarServerGroup::ApplyFilter(NetbarServerList* list, const CNetbarServerGroup* groupRow, int filter)
{
    if (!list) {
        return;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<NetbarServerItem*>(list->GetItemAt(i));
        if (!row || !row->HasNameLabel() || row->GetGroupRow() != groupRow) {
            continue;
        }
        bool shown = filter == kFilterAbnormal  ? row->GetStatus() == NetbarServerItem::kFault
                     : filter == kFilterOffline ? !row->IsOnline()
                                                : true;
        row->SetVisible(shown);
    }
}

bool CNetbarServerGroup::InGroupStrip(POINT pt) const
{
    return m_groupStrip && PtInRect(&m_groupStrip->GetPos(), pt);
}

void CNetbarServerGroup::DoEvent(UiLib::TEventUI& event)
{
    switch (event.Type) {
    case UiLib::UIEVENT_MOUSEENTER:
        if (InGroupStrip(event.ptMouse)) {
            m_groupStrip->SetBkColor(kRowHoverColour);
        }
        break;
    case UiLib::UIEVENT_MOUSELEAVE:
        if (m_groupStrip && !InGroupStrip(event.ptMouse)) {
            m_groupStrip->SetBkColor(kRowPlainColour);
        }
        break;
    case UiLib::UIEVENT_BUTTONDOWN:
        if (m_groupStrip) {
            m_groupStrip->SetBkColor(kRowHoverColour);
        }
        if (m_expanded) {
            CollapseGroup();
        } else {
            ExpandGroup();
        }
        break;
    default:
        break;
    }
    UiLib::CListContainerElementUI::DoEvent(event);
}

void CNetbarServerGroup::Notify(UiLib::TNotifyUI& msg)
{
    if (msg.sType != L"click") {
        return;
    }
    int filter = msg.pSender == m_btnAll        ? kFilterAll
                 : msg.pSender == m_btnAbnormal ? kFilterAbnormal
                 : msg.pSender == m_btnOffline  ? kFilterOffline
                                                : 0;
    if (filter == 0) {
        return;
    }
    ApplyFilter(m_list, this, filter);
    SetFilterImages(filter);
}

UiLib::CControlUI* CNetbarServerGroup::CreateControl(const wchar_t* className)
{
    return wcscmp(className, L"NetbarServerGroup") == 0 ? new CNetbarServerGroup : nullptr;
}
