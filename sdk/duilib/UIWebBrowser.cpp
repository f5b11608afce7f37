#include "UIWebBrowser.h"

#include <ole2.h>

#include <cwchar>

#include "KitViolations.h"
#include "UIManager.h"
#include "UIRender.h"
#include "WebNavigation.h"

namespace DuiLib {
namespace {

const UINT kNavigationDone = WM_APP + 1;
const wchar_t kControlProperty[] = L"DuiLib.WebBrowser";

// The real control needs OLE on its thread; OLE's own state cannot be asked for, its apartment can.
// (Wine's input-method support also puts a thread with a focused window into one, unless the
// thread disabled the IME.)
bool ApartmentReady()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return CoGetApartmentType(&type, &qualifier) == S_OK;
}

std::wstring Widen(const std::string& utf8)
{
    return UiLib::Utf8ToWideText(utf8.c_str());
}

std::string Narrow(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// The address as the event's VT_BSTR argument, freed when the event returns.
class UrlVariant {
public:
    explicit UrlVariant(const std::wstring& url)
    {
        VariantInit(&m_value);
        m_value.vt = VT_BSTR;
        m_value.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    }
    ~UrlVariant() { VariantClear(&m_value); }
    UrlVariant(const UrlVariant&) = delete;
    UrlVariant& operator=(const UrlVariant&) = delete;
    VARIANT* Get() { return &m_value; }

private:
    VARIANT m_value;
};

}  // namespace

const wchar_t CWebBrowserUI::kClassId[] = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";
const wchar_t CWebBrowserUI::kViewClass[] = L"DuiLibWebBrowser";

CWebBrowserUI::CWebBrowserUI() : m_alive(std::make_shared<bool>(true)) {}

CWebBrowserUI::~CWebBrowserUI()
{
    *m_alive = false;
    m_navigations.clear();  // cancels and waits for the transfers
    if (m_view && IsWindow(m_view)) {
        RemovePropW(m_view, kControlProperty);
        DestroyWindow(m_view);
    }
    if (m_view && !ApartmentReady()) {
        RecordViolation(L"WebBrowser destroyed after OLE was uninitialised on its thread");
    }
}

void CWebBrowserUI::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (wcscmp(name, L"clsid") == 0) {
        m_clsid = value;
    } else if (wcscmp(name, L"delaycreate") == 0) {
        m_delayCreate = UiLib::ParseBool(value);
    } else if (wcscmp(name, L"autonavi") == 0) {
        m_autoNavigate = UiLib::ParseBool(value);
    } else if (wcscmp(name, L"homepage") == 0) {
        m_homePage = value;
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CWebBrowserUI::DoInit()
{
    if (!m_delayCreate) {
        CreateView();
    }
}

void CWebBrowserUI::CreateView()
{
    if (m_view || m_createFailed || !m_manager || !m_manager->GetPaintWindow()) {
        return;
    }
    // The real control is an OLE object: without OLE on this thread it cannot be made.
    if (_wcsicmp(m_clsid.c_str(), kClassId) != 0 || !ApartmentReady()) {
        m_createFailed = true;
        if (!ApartmentReady()) {
            RecordViolation(L"WebBrowser created without OLE initialised on its thread");
        }
        return;
    }
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = UiLib::CPaintManagerUI::GetInstance();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kViewClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        m_createFailed = true;
        return;
    }
    m_view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_manager->GetPaintWindow(),
                             nullptr, wc.hInstance, nullptr);
    if (!m_view) {
        m_createFailed = true;
        return;
    }
    SetPropW(m_view, kControlProperty, this);
    SyncView();
    if (m_autoNavigate && !m_homePage.empty()) {
        Navigate2(m_homePage.c_str());
    }
}

void CWebBrowserUI::SetPos(const RECT& rc)
{
    CControlUI::SetPos(rc);
    SyncView();
}

void CWebBrowserUI::SetVisible(bool visible)
{
    CControlUI::SetVisible(visible);
    SyncView();
}

void CWebBrowserUI::SyncView()
{
    if (!m_view) {
        return;
    }
    bool shown = IsVisibleInTree();
    if (shown) {
        MoveWindow(m_view, m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top,
                   TRUE);
    }
    ShowWindow(m_view, shown ? SW_SHOWNA : SW_HIDE);
}

void CWebBrowserUI::Navigate2(const wchar_t* url)
{
    CreateView();
    if (!m_view || !url) {
        return;
    }
    KillTimer(m_view, m_serial);
    m_navigations.clear();  // the one under way is cancelled
    ++m_serial;
    m_navigations[m_serial] = std::make_unique<CWebNavigation>(Narrow(url), m_view, kNavigationDone, m_serial);
}

void CWebBrowserUI::Arrive(unsigned serial)
{
    auto found = m_navigations.find(serial);
    if (found == m_navigations.end() || serial != m_serial) {
        return;  // cancelled by a later navigation
    }
    std::unique_ptr<CWebNavigation> navigation = std::move(found->second);
    m_navigations.erase(found);
    const WebPage& page = navigation->Result();
    if (page.transferResult != 0) {
        ShowError(Widen(navigation->Url()), page.transferResult, page.errorText);
        return;
    }
    m_location = Widen(page.finalUrl);
    m_title = Widen(HtmlTitle(page.body));
    m_error.clear();
    if (m_title.empty()) {
        m_title = m_location;
    }
    SetWindowTextW(m_view, m_title.c_str());
    InvalidateRect(m_view, nullptr, TRUE);
    if (!FireArrival(m_location)) {
        return;  // the handler destroyed the control
    }
    int seconds = 0;
    std::string target;
    if (serial == m_serial && FindMetaRefresh(page.body, seconds, target)) {
        m_refreshTarget = Widen(ResolveAddress(page.finalUrl, target));
        SetTimer(m_view, m_serial, static_cast<UINT>(seconds) * 1000, nullptr);
    }
}

void CWebBrowserUI::Refresh(unsigned serial)
{
    KillTimer(m_view, serial);
    if (serial == m_serial) {
        std::wstring target = m_refreshTarget;
        Navigate2(target.c_str());
    }
}

void CWebBrowserUI::ShowError(const std::wstring& url, int code, const std::string& reason)
{
    m_location = url;
    m_title = L"无法显示此页";
    m_error = Widen(reason);
    SetWindowTextW(m_view, m_title.c_str());
    InvalidateRect(m_view, nullptr, TRUE);
    if (m_handler) {
        UrlVariant value(url);
        m_handler->OnNavigateError(nullptr, value.Get(), code);
    }
}

bool CWebBrowserUI::FireArrival(const std::wstring& location)
{
    std::shared_ptr<bool> alive = m_alive;
    const std::wstring title = m_title;
    if (m_handler) {
        UrlVariant value(location);
        m_handler->OnNavigateComplete(nullptr, value.Get());
    }
    if (*alive && m_handler) {
        m_handler->OnTitleChange(title.c_str());
    }
    if (*alive && m_handler) {
        UrlVariant value(location);
        m_handler->OnDocumentComplete(nullptr, value.Get());
    }
    return *alive;
}

void CWebBrowserUI::PaintView(HDC dc)
{
    RECT client;
    GetClientRect(m_view, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, m_manager ? m_manager->GetFont(-1) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    RECT line = {client.left + 16, client.top + 16, client.right - 16, client.top + 40};
    SetTextColor(dc, RGB(0x33, 0x33, 0x33));
    DrawTextW(dc, m_title.c_str(), -1, &line, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    OffsetRect(&line, 0, 26);
    SetTextColor(dc, RGB(0x99, 0x99, 0x99));
    DrawTextW(dc, m_location.c_str(), -1, &line, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX);
    if (!m_error.empty()) {
        OffsetRect(&line, 0, 26);
        SetTextColor(dc, RGB(0xE7, 0x4C, 0x3C));
        DrawTextW(dc, m_error.c_str(), -1, &line, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK CWebBrowserUI::ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* control = static_cast<CWebBrowserUI*>(GetPropW(hwnd, kControlProperty));
    if (control) {
        switch (message) {
        case kNavigationDone:
            control->Arrive(static_cast<unsigned>(wParam));
            return 0;
        case WM_TIMER:
            control->Refresh(static_cast<unsigned>(wParam));
            return 0;
        case WM_PRINTCLIENT:
            control->PaintView(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            control->PaintView(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace DuiLib
