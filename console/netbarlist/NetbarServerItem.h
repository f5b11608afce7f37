#pragma once
// One row of a netbar list: a netbar, or an entry of the function group. Shows a status icon,
// the name and "WID:" with the gid; hover and click colour it, a click opens the matching page.
// At most one row of the whole window carries the highlight.
//
// A row keeps what it shows and builds its inner controls from "NetbarServerItem.xml" only once
// it is laid out in view, so a list of thousands of rows holds thousands of light rows and the
// controls of the few on screen. Rows come from a pool of their own (see BlockPool.h): a list
// folded and unfolded, or the search results of each keystroke, reuse the memory of the rows
// before them. Main thread only.
#include <cstddef>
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
    static const wchar_t* const kLayoutFile;

    NetbarServerItem();
    ~NetbarServerItem() override;
    static void* operator new(size_t size);
    static void operator delete(void* row, size_t size);
    const wchar_t* GetClass() const override { return L"NetbarServerItem"; }

    // Builds the inner controls now (they are built anyway when the row is first laid out in view).
    void Init();
    bool IsBuilt() const { return m_built; }

    void SetNetbarInfo(const NetbarInfo& info);
    void SetStatusIcon(bool online, bool statusOk);
    // image: a name that lasts as long as the program (a literal).
    void SetFunctionIcon(const wchar_t* image);
    void SetNameText(const std::wstring& text);
    void SetInfoText(const std::wstring& text, DWORD colour);

    std::string GetGid() const;
    std::wstring GetGidText() const { return m_gid; }
    std::wstring GetName() const { return m_name; }
    std::wstring GetInfoText() const;
    DWORD GetInfoColour() const { return m_infoColour; }
    std::wstring GetIconImage() const { return m_iconImage; }
    std::wstring GetGroupId() const { return m_groupId; }
    bool IsFunctionEntry() const { return m_groupId == FunctionGroupId; }
    // Item rows have the name and info labels (built or still to be built).
    bool HasNameLabel() const { return !m_built || m_lblName != nullptr; }
    bool HasInfoLabel() const { return !m_built || m_lblInfo != nullptr; }
    bool HasIcon() const { return !m_built || m_icon != nullptr; }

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
    // The colour of the row's layer ("hrlLayout"), built or not.
    DWORD GetLayoutColour() const;
    bool IsHighlighted() const { return s_selectedRow == this; }
    static const NetbarServerItem* HighlightedRow() { return s_selectedRow; }
    // Called when the row leaves its list: the highlight must not point at it any more.
    void ReleaseHighlight();

    void SetPos(const RECT& rc) override;
    void DoEvent(UiLib::TEventUI& event) override;
    void Notify(UiLib::TNotifyUI&) override {}
    UiLib::CControlUI* CreateControl(const wchar_t* className) override;

private:
    void Build();
    // Colours the layer without touching the highlight (hover).
    void PaintLayer(DWORD colour);
    bool InRowLessScrollBar(POINT pt) const;
    void OnPressed();

    static NetbarServerItem* s_selectedRow;

    bool m_built = false;
    UiLib::CControlUI* m_lblName = nullptr;
    UiLib::CControlUI* m_lblInfo = nullptr;
    UiLib::CControlUI* m_icon = nullptr;
    UiLib::CControlUI* m_layout = nullptr;
    CNetbarServerGroup* m_groupRow = nullptr;
    std::wstring m_gid;
    std::wstring m_groupId;
    std::wstring m_name;
    // From its netbar's record until a text is set, a row shows its gid ("WID:" and the gid for a
    // netbar): the text is made when asked for.
    std::wstring m_infoText;
    bool m_infoFromGid = false;
    DWORD m_infoColour = 0;  // 0: the layout's
    const wchar_t* m_iconImage = L"";
    DWORD m_layoutColour = 0;  // 0: the layout's
    int64_t m_orderKey;
    INetbarListOwner* m_owner = nullptr;
    bool m_online = true;
    int m_status = kNoStatus;
};
