#pragma once
// One row of a netbar list: a netbar, or an entry of the function group. Shows a status icon,
// the name and "WID:" with the gid; hover and click colour it, a click opens the matching page.
// At most one row of the whole window carries the highlight.
#include <cstdint>
#include <string>

#include "NetbarInfo.h"
#include "UIlib.h"

class CNetbarServerGroup;
class INetbarListOwner;

class NetbarServerItem : public UiLib::CListContainerElementUI,
                         public UiLib::INotifyUI,
                         public UiLib::IDialogBuilderCallback {
public:
    // Status shown by the icon.
    enum Status { kNoStatus = 0, kOnline = 1, kFault = 2, kOffline = 3 };

    NetbarServerItem();
    ~NetbarServerItem() override;
    const wchar_t* GetClass() const override { return L"NetbarServerItem"; }

    // Finds the labels, once the row's controls are built.
    void Init();
    void SetNetbarInfo(const NetbarInfo& info);
    void SetStatusIcon(bool online, bool statusOk);
    void SetFunctionIcon(const std::wstring& image);

    std::string GetGid() const;
    std::wstring GetGidText() const { return m_gid; }
    std::wstring GetName() const;
    std::wstring GetGroupId() const { return m_groupId; }
    bool IsFunctionEntry() const { return m_groupId == FunctionGroupId; }
    bool HasNameLabel() const { return m_lblName != nullptr; }
    UiLib::CControlUI* GetInfoLabel() const { return m_lblInfo; }
    UiLib::CControlUI* GetNameLabel() const { return m_lblName; }

    void SetListOwner(INetbarListOwner* owner) { m_owner = owner; }
    void SetGroupId(const std::wstring& id) { m_groupId = id; }
    void SetGroupRow(CNetbarServerGroup* row) { m_groupRow = row; }
    CNetbarServerGroup* GetGroupRow() const { return m_groupRow; }
    void SetOnline(bool online) { m_online = online; }
    bool IsOnline() const { return m_online; }
    int GetStatus() const { return m_status; }
    int64_t GetOrderKey() const { return m_orderKey; }

    // Colours the row; the highlight colour makes it the one highlighted row of the window, any
    // other colour but plain first takes the highlight off the row that had it.
    void SetItemBackground(DWORD colour);
    bool IsHighlighted() const;
    // The row's colour layer ("hrlLayout").
    UiLib::CControlUI* GetLayout();
    // Takes the highlight off whichever row has it (the rows stay as they are).
    static void DropHighlightReference() { s_selectedLayout = nullptr; }
    static UiLib::CControlUI* HighlightedLayout() { return s_selectedLayout; }
    // Called when the row leaves its list: the highlight must not point at it any more.
    void ReleaseHighlight();

    void DoEvent(UiLib::TEventUI& event) override;
    void Notify(UiLib::TNotifyUI&) override {}
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

private:
    bool InRowLessScrollBar(POINT pt) const;
    void OnPressed();

    static UiLib::CControlUI* s_selectedLayout;

    UiLib::CControlUI* m_lblName = nullptr;
    UiLib::CControlUI* m_lblInfo = nullptr;
    UiLib::CControlUI* m_layout = nullptr;
    CNetbarServerGroup* m_groupRow = nullptr;
    std::wstring m_gid;
    std::wstring m_groupId;
    int64_t m_orderKey;
    INetbarListOwner* m_owner = nullptr;
    bool m_online = true;
    int m_status = kNoStatus;
};
