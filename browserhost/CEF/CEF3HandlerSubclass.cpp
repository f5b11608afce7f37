// The parent window's subclass: its WM_CLOSE closes the browser first, minimising hides the browser,
// moves are reported, focus goes to the browser and the background is not erased under it.
#include "CEF3Handler.h"

namespace {
// What an off-screen browser's parent passes on as input (double clicks are not).
bool IsInputMessage(UINT message)
{
    switch (message) {
    case WM_SETFOCUS: case WM_KILLFOCUS: case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: case WM_SYSCHAR: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
        return true;
    }
    return false;
}
}

CCEF3Handler::HandlerMap CCEF3Handler::s_HandlerMap;
std::mutex CCEF3Handler::s_HandlerMapLock;

void CCEF3Handler::DealOSRInputMsg(HWND window, bool windowless)
{
    if (!window) {
        RemoveSubclass();
        return;
    }
    OnUiThreadOrPost([this, window, windowless] {
        if (window != m_mainWindow) {
            RemoveSubclass();
            return;
        }
        m_windowless = windowless;
        Subclass(window, windowless);
    });
}

void CCEF3Handler::Subclass(HWND window, bool)
{
    std::lock_guard<std::mutex> guard(s_HandlerMapLock);
    auto entry = s_HandlerMap.find(window);
    if (entry == s_HandlerMap.end()) {
        auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CCEF3Handler::OSRCEFProc)));
        if (!previous)
            return;  // not a window of this process
        entry = s_HandlerMap.emplace(window, SubclassedWindow()).first;
        entry->second.original = previous;
    }
    for (const CefRefPtr<CCEF3Handler>& listed : entry->second.handlers) {
        if (listed.get() == this)
            return;
    }
    m_savedWindowProc = entry->second.original;
    entry->second.handlers.push_back(this);
}

void CCEF3Handler::RemoveSubclass()
{
    CefRefPtr<CCEF3Handler> leaving;  // released after the lock
    std::lock_guard<std::mutex> guard(s_HandlerMapLock);
    HWND window = m_mainWindow;
    auto entry = s_HandlerMap.find(window);
    if (entry == s_HandlerMap.end())
        return;
    std::vector<CefRefPtr<CCEF3Handler>>& handlers = entry->second.handlers;
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->get() != this)
            continue;
        leaving = *it;
        handlers.erase(it);
        break;
    }
    if (!leaving)
        return;
    m_savedWindowProc = nullptr;
    if (!handlers.empty())
        return;
    // Another subclass installed after ours still calls ours: the entry stays to pass messages on.
    auto installed = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    if (installed != &CCEF3Handler::OSRCEFProc)
        return;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry->second.original));
    s_HandlerMap.erase(entry);
}

void CCEF3Handler::ForgetSubclassedWindow(HWND window)
{
    SubclassedWindow forgotten;  // its clients are released after the lock
    std::lock_guard<std::mutex> guard(s_HandlerMapLock);
    auto entry = s_HandlerMap.find(window);
    if (entry == s_HandlerMap.end())
        return;
    forgotten = std::move(entry->second);
    s_HandlerMap.erase(entry);
    for (const CefRefPtr<CCEF3Handler>& handler : forgotten.handlers)
        handler->m_savedWindowProc = nullptr;
}

LRESULT CALLBACK CCEF3Handler::OSRCEFProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SubclassedWindow copy;
    {
        std::lock_guard<std::mutex> guard(s_HandlerMapLock);
        auto entry = s_HandlerMap.find(window);
        if (entry == s_HandlerMap.end())
            return DefWindowProcW(window, message, wParam, lParam);
        copy = entry->second;
    }
    // A window destroyed without WM_CLOSE leaves no entry behind; a later window may get its handle.
    if (message == WM_NCDESTROY) {
        ForgetSubclassedWindow(window);
        return CallWindowProcW(copy.original, window, message, wParam, lParam);
    }
    for (const CefRefPtr<CCEF3Handler>& handler : copy.handlers) {
        if (handler->m_windowless && IsInputMessage(message))
            handler->DealInputMessage(window, message, wParam, lParam);
        ParentMessageOutcome outcome = handler->HandleParentMessage(message, wParam);
        if (outcome == Swallow)
            return 0;
        if (outcome == StopWalk)
            break;
    }
    return CallWindowProcW(copy.original, window, message, wParam, lParam);
}

CCEF3Handler::ParentMessageOutcome CCEF3Handler::HandleParentMessage(UINT message, WPARAM wParam)
{
    CefRefPtr<CefBrowser> browser = GetBrowser();
    switch (message) {
    case WM_MOVE:
    case WM_MOVING:
        if (browser)
            browser->GetHost()->NotifyMoveOrResizeStarted();
        return StopWalk;
    case WM_SIZE:
        ShowBrowser(wParam != SIZE_MINIMIZED);
        return PassOn;
    case WM_SETFOCUS:
        SetFocus();
        return PassOn;
    case WM_ERASEBKGND:
        return browser ? Swallow : PassOn;
    case WM_CLOSE:
        RemoveSubclass();
        // Without a browser yet no engine close would follow: swallowing would lose the close.
        if (m_closing || !browser)
            return PassOn;
        browser->StopLoad();
        browser->GetHost()->CloseBrowser(false);
        return Swallow;
    }
    return PassOn;
}
