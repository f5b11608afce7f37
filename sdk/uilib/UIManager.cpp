#include "UIManager.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>

#include "UIControl.h"
#include "UIEdit.h"
#include "UIResource.h"
#include "UIWindow.h"

namespace UiLib {
namespace {

HINSTANCE s_instance = nullptr;
const wchar_t kManagerProperty[] = L"UiLib.PaintManager";

std::wstring& ResourcePath()
{
    static std::wstring path;
    return path;
}

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI()
{
    delete m_root;
    m_root = nullptr;
    FlushDelayedCleanup();
    for (auto& font : m_fonts) {
        DeleteObject(font.second);
    }
    if (m_toolTip && IsWindow(m_toolTip)) {
        DestroyWindow(m_toolTip);
    }
    if (m_hwnd && GetPropW(m_hwnd, kManagerProperty) == this) {
        RemovePropW(m_hwnd, kManagerProperty);
    }
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) { s_instance = instance; }

void CPaintManagerUI::SetResourceZip(const void* data, size_t size) { CResourceZip::HoldInMemory(data, size); }

HINSTANCE CPaintManagerUI::GetInstance() { return s_instance ? s_instance : GetModuleHandleW(nullptr); }

std::wstring CPaintManagerUI::GetInstancePath()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(GetInstance(), path, MAX_PATH);
    std::wstring full(path, length);
    size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

void CPaintManagerUI::SetCurrentPath(const std::wstring& path) { SetCurrentDirectoryW(path.c_str()); }

void CPaintManagerUI::SetResourcePath(const std::wstring& path) { ResourcePath() = path; }

const std::wstring& CPaintManagerUI::GetResourcePath() { return ResourcePath(); }

bool CPaintManagerUI::TranslateMessage(const MSG* msg)
{
    if (msg->message != WM_KEYDOWN || !msg->hwnd) {
        return false;
    }
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    if (root == msg->hwnd) {
        return false;  // the window's own procedure routes its keys
    }
    CWindowWnd* window = CWindowWnd::FromHandle(root);
    return window && window->PreTranslateKey(msg);
}

CPaintManagerUI* CPaintManagerUI::FromWindow(HWND hwnd)
{
    return hwnd ? static_cast<CPaintManagerUI*>(GetPropW(hwnd, kManagerProperty)) : nullptr;
}

void CPaintManagerUI::Init(HWND hwnd)
{
    m_hwnd = hwnd;
    SetPropW(hwnd, kManagerProperty, this);
}

bool CPaintManagerUI::SetLayoutResource(int resourceType, int resourceId, const std::wstring& folder)
{
    m_resource = resourceType == UILIB_ZIPRESOURCE ? CResourceZip::Get(resourceId)
                 : resourceType == UILIB_ZIP       ? CResourceZip::GetHeldInMemory()
                                                   : nullptr;
    m_folder = folder;
    return m_resource != nullptr;
}

bool CPaintManagerUI::ReadLayoutFile(const std::wstring& name, std::string& bytes) const
{
    return m_resource && m_resource->ReadFile(m_folder.empty() ? name : m_folder + L"\\" + name, bytes);
}

Gdiplus::Bitmap* CPaintManagerUI::GetImage(const std::wstring& name) const
{
    return m_resource ? m_resource->GetImage(m_folder.empty() ? name : m_folder + L"\\" + name) : nullptr;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root)
{
    if (!root) {
        return false;
    }
    delete m_root;
    m_root = root;
    root->SetManager(this, nullptr);
    InitControls(root);
    NeedUpdate();
    return true;
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const
{
    return m_root && !name.empty() ? m_root->FindControlByName(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return m_root ? m_root->FindControlAt(pt) : nullptr; }

void CPaintManagerUI::InitControls(CControlUI* control)
{
    if (m_hwnd && control) {
        control->VisitTree([](CControlUI* each) { each->DoInit(); });
    }
}

void CPaintManagerUI::AddNotifier(INotifyUI* notifier)
{
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) {
        m_notifiers.push_back(notifier);
    }
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier)
{
    m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier), m_notifiers.end());
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam)
{
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.dwTimestamp = GetTickCount();
    GetCursorPos(&msg.ptMouse);
    ScreenToClient(m_hwnd, &msg.ptMouse);
    msg.wParam = wParam;
    msg.lParam = lParam;
    ++m_dispatchDepth;
    // Notifiers may come and go while one of them runs: walk by index over the live list.
    for (size_t i = 0; i < m_notifiers.size(); ++i) {
        m_notifiers[i]->Notify(msg);
    }
    --m_dispatchDepth;
    FlushDelayedCleanup();
}

void CPaintManagerUI::SetFocus(CControlUI* control) { m_focus = control; }

void CPaintManagerUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                              bool isDefault)
{
    LOGFONTW lf = {};
    lf.lfHeight = -size;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline;
    lf.lfItalic = italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&lf);
    auto existing = m_fonts.find(id);
    if (existing != m_fonts.end()) {
        if (m_defaultFont == existing->second) {
            m_defaultFont = font;
        }
        DeleteObject(existing->second);
    }
    m_fonts[id] = font;
    if (isDefault) {
        m_defaultFont = font;
    }
}

HFONT CPaintManagerUI::GetFont(int id) const
{
    auto found = m_fonts.find(id);
    if (found != m_fonts.end()) {
        return found->second;
    }
    return m_defaultFont ? m_defaultFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void CPaintManagerUI::NeedUpdate()
{
    // The layout runs once for any number of changes, before the next paint or at the posted
    // request; it repaints only what moved.
    if (m_needLayout && m_layoutRequested) {
        return;
    }
    m_needLayout = true;
    if (m_hwnd && !m_layoutRequested) {
        m_layoutRequested = PostMessageW(m_hwnd, LayoutMessage(), 0, 0) != FALSE;
    }
}

UINT CPaintManagerUI::LayoutMessage()
{
    static const UINT message = RegisterWindowMessageW(L"UiLib.Layout");
    return message;
}

void CPaintManagerUI::Invalidate(const RECT& rc)
{
    if (m_hwnd) {
        InvalidateRect(m_hwnd, &rc, FALSE);
    }
}

void CPaintManagerUI::EnsureLayout()
{
    if (!m_needLayout || !m_root || !m_hwnd) {
        return;
    }
    RECT client;
    GetClientRect(m_hwnd, &client);
    if (IsRectEmpty(&client)) {
        return;
    }
    m_needLayout = false;
    m_root->SetPos(client);
    for (CEditUI* edit : m_edits) {
        edit->SyncNativeWindow();
    }
}

void CPaintManagerUI::PaintTo(HDC dc)
{
    EnsureLayout();
    RECT client;
    GetClientRect(m_hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (m_root) {
        m_root->DoPaint(dc, client);
    }
}

void CPaintManagerUI::Paint()
{
    EnsureLayout();  // what the layout moves joins the area to paint
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    RECT client;
    GetClientRect(m_hwnd, &client);
    RECT area;
    if (!IntersectRect(&area, &ps.rcPaint, &client)) {
        EndPaint(m_hwnd, &ps);
        return;
    }
    ++m_paintCount;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(memory, bitmap);
    IntersectClipRect(memory, area.left, area.top, area.right, area.bottom);
    FillRect(memory, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (m_root) {
        m_root->DoPaint(memory, area);
    }
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top,
           SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(m_hwnd, &ps);
}

bool CPaintManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    if (message == LayoutMessage()) {
        m_layoutRequested = false;
        EnsureLayout();
        return true;
    }
    switch (message) {
    case WM_PAINT:
        Paint();
        return true;
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_SIZE:
        NeedUpdate();
        ApplyRoundCorner();
        return false;
    case WM_MOUSEMOVE:
        RelayToToolTip(message, wParam, lParam);
        OnMouseMove(PointOf(lParam));
        return true;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        RelayToToolTip(message, wParam, lParam);
        OnButtonDown(PointOf(lParam));
        return true;
    case WM_LBUTTONUP:
        OnButtonUp(PointOf(lParam));
        return true;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != m_hwnd) {
            m_click = nullptr;
        }
        return false;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wParam, lParam);
        return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (CEditUI* edit = FindEdit(reinterpret_cast<HWND>(lParam))) {
            result = edit->OnCtlColor(reinterpret_cast<HDC>(wParam));
            return true;
        }
        return false;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE) {
            if (CEditUI* edit = FindEdit(reinterpret_cast<HWND>(lParam))) {
                SendNotify(edit, L"textchanged");
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

void CPaintManagerUI::DispatchEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam)
{
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.dwTimestamp = GetTickCount();
    event.ptMouse = pt;
    event.wParam = wParam;
    event.lParam = lParam;
    ++m_dispatchDepth;
    control->DoEvent(event);
    --m_dispatchDepth;
}

void CPaintManagerUI::OnMouseMove(POINT pt)
{
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hwnd, 0};
        m_trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    EnsureLayout();
    ++m_dispatchDepth;
    if (m_click) {
        DispatchEvent(m_click, UIEVENT_MOUSEMOVE, pt);
    }
    CControlUI* target = FindControl(pt);
    if (target != m_hover) {
        CControlUI* old = m_hover;
        m_hover = target;
        UpdateToolTip(target);
        if (old) {
            DispatchEvent(old, UIEVENT_MOUSELEAVE, pt);
        }
        // The leave handler may have taken the new control out of the tree.
        if (target && m_hover == target) {
            DispatchEvent(target, UIEVENT_MOUSEENTER, pt);
        }
    }
    --m_dispatchDepth;
    FlushDelayedCleanup();
}

void CPaintManagerUI::OnMouseLeave()
{
    m_trackingLeave = false;
    if (!m_hover) {
        return;
    }
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(m_hwnd, &pt);
    CControlUI* old = m_hover;
    m_hover = nullptr;
    UpdateToolTip(nullptr);
    ++m_dispatchDepth;
    DispatchEvent(old, UIEVENT_MOUSELEAVE, pt);
    --m_dispatchDepth;
    FlushDelayedCleanup();
}

void CPaintManagerUI::OnButtonDown(POINT pt)
{
    EnsureLayout();
    HWND focus = ::GetFocus();
    if (focus && focus != m_hwnd && IsChild(m_hwnd, focus)) {
        ::SetFocus(m_hwnd);
    }
    CControlUI* target = FindControl(pt);
    if (!target) {
        return;
    }
    m_click = target;
    SetCapture(m_hwnd);
    ++m_dispatchDepth;
    DispatchEvent(target, UIEVENT_BUTTONDOWN, pt);
    --m_dispatchDepth;
    FlushDelayedCleanup();
}

void CPaintManagerUI::OnButtonUp(POINT pt)
{
    CControlUI* click = m_click;
    m_click = nullptr;
    if (GetCapture() == m_hwnd) {
        ReleaseCapture();
    }
    if (!click) {
        return;
    }
    ++m_dispatchDepth;
    DispatchEvent(click, UIEVENT_BUTTONUP, pt);
    --m_dispatchDepth;
    FlushDelayedCleanup();
}

void CPaintManagerUI::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    POINT pt = PointOf(lParam);
    ScreenToClient(m_hwnd, &pt);
    EnsureLayout();
    CControlUI* target = FindControl(pt);
    if (!target) {
        return;
    }
    ++m_dispatchDepth;
    DispatchEvent(target, UIEVENT_SCROLLWHEEL, pt, wParam);
    --m_dispatchDepth;
    FlushDelayedCleanup();
}

void CPaintManagerUI::UpdateToolTip(CControlUI* control)
{
    std::wstring tip = control ? control->GetToolTip() : std::wstring();
    if (!m_toolTip) {
        if (tip.empty()) {
            return;
        }
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        m_toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                    GetInstance(), nullptr);
        if (!m_toolTip) {
            return;
        }
    }
    TOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the common controls
    info.hwnd = m_hwnd;
    info.uId = 1;
    SendMessageW(m_toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (tip.empty()) {
        return;
    }
    m_toolTipText = tip;
    info.rect = control->GetPos();
    info.lpszText = m_toolTipText.data();
    SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CPaintManagerUI::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_toolTip) {
        MSG msg = {m_hwnd, message, wParam, lParam, GetMessageTime(), {}};
        SendMessageW(m_toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
}

void CPaintManagerUI::ReleaseControl(CControlUI* control)
{
    for (CControlUI** pointer : {&m_hover, &m_click, &m_focus}) {
        if (*pointer && (*pointer == control || control->IsAncestorOf(*pointer))) {
            *pointer = nullptr;
        }
    }
    if (m_dispatchDepth > 0) {
        m_delayedCleanup.push_back(control);
    } else {
        delete control;
    }
}

void CPaintManagerUI::FlushDelayedCleanup()
{
    if (m_dispatchDepth > 0) {
        return;
    }
    std::vector<CControlUI*> doomed;
    doomed.swap(m_delayedCleanup);
    for (CControlUI* control : doomed) {
        delete control;
    }
}

void CPaintManagerUI::RegisterEdit(CEditUI* edit) { m_edits.push_back(edit); }

void CPaintManagerUI::UnregisterEdit(CEditUI* edit)
{
    m_edits.erase(std::remove(m_edits.begin(), m_edits.end(), edit), m_edits.end());
}

CEditUI* CPaintManagerUI::FindEdit(HWND hwnd) const
{
    for (CEditUI* edit : m_edits) {
        if (edit->GetNativeWindow() == hwnd) {
            return edit;
        }
    }
    return nullptr;
}

void CPaintManagerUI::SetShadow(bool shadow)
{
    if (!m_hwnd) {
        return;
    }
    ULONG_PTR style = GetClassLongPtrW(m_hwnd, GCL_STYLE);
    ULONG_PTR wanted = shadow ? (style | CS_DROPSHADOW) : (style & ~static_cast<ULONG_PTR>(CS_DROPSHADOW));
    if (wanted != style) {
        SetClassLongPtrW(m_hwnd, GCL_STYLE, wanted);
    }
}

void CPaintManagerUI::ApplyRoundCorner()
{
    if (m_roundCorner.cx <= 0 || !m_hwnd || IsZoomed(m_hwnd)) {
        return;
    }
    RECT rc;
    GetWindowRect(m_hwnd, &rc);
    HRGN region = CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, m_roundCorner.cx, m_roundCorner.cy);
    SetWindowRgn(m_hwnd, region, TRUE);  // the window owns the region from here
}

}  // namespace UiLib
