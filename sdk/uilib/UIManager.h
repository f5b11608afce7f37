#pragma once
// One per window: holds the control tree, lays it out, paints it, turns the window's mouse
// messages into control events and sends the notifications.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "UIDefine.h"

namespace Gdiplus {
class Bitmap;
}

namespace UiLib {

class CControlUI;
class CEditUI;
class CResourceZip;

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Process-wide set-up, once on the main thread before the first window.
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    // The instance's directory with a trailing backslash.
    static std::wstring GetInstancePath();
    static void SetCurrentPath(const std::wstring& path);
    static void SetResourcePath(const std::wstring& path);
    static const std::wstring& GetResourcePath();
    // The zip that layouts of resource type UILIB_ZIP come from, copied; null drops it. Only
    // while no window of that type exists.
    static void SetResourceZip(const void* data, size_t size);
    // Runs the library's keyboard routing for one message of a message loop; true when it was
    // consumed and must not be dispatched.
    static bool TranslateMessage(const MSG* msg);
    // The manager of a window made by the library, or null.
    static CPaintManagerUI* FromWindow(HWND hwnd);

    void Init(HWND hwnd);
    HWND GetPaintWindow() const { return m_hwnd; }

    // Selects the archive and the folder inside it that layouts and images are read from; false
    // when the archive cannot be found.
    bool SetLayoutResource(int resourceType, int resourceId, const std::wstring& folder);
    bool ReadLayoutFile(const std::wstring& name, std::string& bytes) const;
    // An image of the layout folder (decoded once), or null.
    Gdiplus::Bitmap* GetImage(const std::wstring& name) const;
    CResourceZip* GetResource() const { return m_resource; }

    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_root; }
    CControlUI* FindControl(const std::wstring& name) const;
    CControlUI* FindControl(POINT pt) const;
    // Gives every control of the subtree its chance to create what needs the window.
    void InitControls(CControlUI* control);

    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);

    CControlUI* GetFocus() const { return m_focus; }
    void SetFocus(CControlUI* control);
    // The control under the mouse, null when none (or it left the tree).
    CControlUI* GetHover() const { return m_hover; }

    // Fonts by id; -1 is the default font.
    void AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic, bool isDefault);
    HFONT GetFont(int id) const;

    // Window attributes from the layout.
    void SetInitSize(SIZE size) { m_initSize = size; }
    SIZE GetInitSize() const { return m_initSize; }
    void SetMinInfo(SIZE size) { m_minInfo = size; }
    SIZE GetMinInfo() const { return m_minInfo; }
    void SetCaptionRect(const RECT& rc) { m_caption = rc; }
    const RECT& GetCaptionRect() const { return m_caption; }
    void SetSizeBox(const RECT& rc) { m_sizeBox = rc; }
    const RECT& GetSizeBox() const { return m_sizeBox; }
    void SetRoundCorner(SIZE size) { m_roundCorner = size; }
    // A drop shadow under the window (the system's, given to the window's class).
    void SetShadow(bool shadow);

    void NeedUpdate();
    void Invalidate(const RECT& rc);
    // How many times the window was painted (for tests and measurements).
    int GetPaintCount() const { return m_paintCount; }
    // Lays the tree out now when something changed since the last layout.
    void EnsureLayout();
    // Paints the whole client area into dc.
    void PaintTo(HDC dc);

    // The window's messages; true when handled, result then holds the answer.
    bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // A control that leaves the tree: no pointer of the manager may keep it; while an event or
    // notification is being dispatched its deletion waits until the dispatch ends.
    void ReleaseControl(CControlUI* control);
    void RegisterEdit(CEditUI* edit);
    void UnregisterEdit(CEditUI* edit);

private:
    static UINT LayoutMessage();
    void Paint();
    void DispatchEvent(CControlUI* control, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0);
    void OnMouseMove(POINT pt);
    void OnButtonDown(POINT pt);
    void OnButtonUp(POINT pt);
    void OnMouseLeave();
    void OnMouseWheel(WPARAM wParam, LPARAM lParam);
    CEditUI* FindEdit(HWND hwnd) const;
    void ApplyRoundCorner();
    // The hovered control's tooltip, shown by a native tooltip window after the usual pause.
    void UpdateToolTip(CControlUI* control);
    void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);
    void FlushDelayedCleanup();

    HWND m_hwnd = nullptr;
    HWND m_toolTip = nullptr;
    std::wstring m_toolTipText;
    CResourceZip* m_resource = nullptr;
    std::wstring m_folder;
    CControlUI* m_root = nullptr;
    CControlUI* m_hover = nullptr;
    CControlUI* m_click = nullptr;
    CControlUI* m_focus = nullptr;
    bool m_trackingLeave = false;
    bool m_needLayout = true;
    bool m_layoutRequested = false;
    int m_paintCount = 0;
    int m_dispatchDepth = 0;
    std::vector<CControlUI*> m_delayedCleanup;
    std::vector<INotifyUI*> m_notifiers;
    std::vector<CEditUI*> m_edits;
    std::map<int, HFONT> m_fonts;
    HFONT m_defaultFont = nullptr;
    SIZE m_initSize = {};
    SIZE m_minInfo = {};
    RECT m_caption = {};
    RECT m_sizeBox = {};
    SIZE m_roundCorner = {};
};

}  // namespace UiLib
