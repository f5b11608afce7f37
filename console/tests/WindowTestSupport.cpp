#include "WindowTestSupport.h"

#include <algorithm>
#include <cwchar>
#include <map>

#include "WindowMessages.h"

RecordingOwner::RecordingOwner()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RecordingOwner";
    RegisterClassW(&wc);
    m_hwnd = CreateWindowExW(0, L"RecordingOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 1062, 755,
                             nullptr, nullptr, wc.hInstance, this);
    // Proc finds its object through this slot, so messages sent during creation are not recorded.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RecordingOwner::~RecordingOwner()
{
    // The window may already be gone when destroyOnClose is set. The slot is cleared first so that
    // messages sent during destruction no longer reach this object.
    if (IsWindow(m_hwnd)) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

LRESULT CALLBACK RecordingOwner::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* owner = reinterpret_cast<RecordingOwner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (owner && (message >= WM_USER || message == WM_CLOSE)) {
        Seen seen{message, wParam, {}};
        if (message == WM_MAIN_REMOTE_RETRY && lParam) {
            // wParam is the byte count. The bytes are copied because lParam is relied on only
            // during the call.
            seen.bytes.assign(reinterpret_cast<const char*>(lParam), wParam);
        }
        owner->seen.push_back(seen);
        // Passing WM_CLOSE on would destroy the window.
        if (message == WM_CLOSE && !owner->destroyOnClose) {
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {

// A timer callback carries no context pointer, so the action is looked up by timer id.
std::map<UINT_PTR, std::function<void()>>& PendingActions()
{
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD)
{
    // SetTimer repeats, so the timer is killed before an action that may run its own message loop.
    KillTimer(nullptr, id);
    auto found = PendingActions().find(id);
    if (found != PendingActions().end()) {
        // Moved out and erased before the call, because the action may itself call RunSoon and
        // change the map.
        std::function<void()> action = std::move(found->second);
        PendingActions().erase(found);
        action();
    }
}

}  // namespace

void RunSoon(std::function<void()> action, UINT delayMs)
{
    UINT_PTR id = SetTimer(nullptr, 0, delayMs, RunPending);
    // Storing after SetTimer is in time, since the callback runs only when this thread dispatches
    // messages.
    PendingActions()[id] = std::move(action);
}

namespace {

// Each look is a fresh one-shot timer, and a window that exists but is hidden counts as not there
// yet. When the tries run out, action is dropped without a call.
void WaitForWindow(std::wstring className, std::function<void(HWND)> action, int triesLeft)
{
    RunSoon([className, action, triesLeft] {
        HWND window = FindWindowW(className.c_str(), nullptr);
        if (window && IsWindowVisible(window)) {
            action(window);
        } else if (triesLeft > 0) {
            WaitForWindow(className, action, triesLeft - 1);
        }
    });
}

}  // namespace

void RunWhenWindowAppears(const wchar_t* className, std::function<void(HWND)> action)
{
    // 170 further tries at the default 30 ms make about 5.1 s.
    WaitForWindow(className, std::move(action), 170);
}

std::wstring ControlText(HWND window, const wchar_t* name)
{
    UiLib::CControlUI* control = UiLib::Testing::FindControl(window, name);
    return control ? control->GetText() : L"<missing>";
}

namespace {

// Calls action for each standing window of this thread of that class.
void ForThreadWindows(const wchar_t* className, const std::function<void(HWND)>& action)
{
    struct Visit {
        const wchar_t* className;
        const std::function<void(HWND)>& action;
    } visit = {className, action};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) {
            auto* visit = reinterpret_cast<Visit*>(context);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (IsWindow(window) && wcscmp(name, visit->className) == 0) {
                visit->action(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visit));
}

}  // namespace

int CountThreadWindows(const wchar_t* className)
{
    int count = 0;
    ForThreadWindows(className, [&count](HWND) { ++count; });
    return count;
}

void CloseThreadWindows(const wchar_t* className)
{
    // Posted, not sent, so no window is closed while the enumeration is still running.
    ForThreadWindows(className, [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); });
}

StackGrowth::StackGrowth()
{
    const char here = 0;
    m_base = reinterpret_cast<uintptr_t>(&here);
}

void StackGrowth::Measure()
{
    const char here = 0;
    // The stack grows towards lower addresses: a base of 0x5000 and a local at 0x4C00 give 0x400,
    // or 1024 bytes. The subtraction is unsigned, so the call must come from deeper in the same
    // stack than the constructor's.
    m_deepest = std::max<size_t>(m_deepest, m_base - reinterpret_cast<uintptr_t>(&here));
}
