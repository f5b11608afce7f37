#include "DragHook.h"

#include <atomic>

#include "WindowMessages.h"

namespace {

std::atomic<HHOOK> s_hook{nullptr};
std::atomic<HWND> s_mainWindow{nullptr};
CDragTracker s_tracker;  // the hook's thread only

LRESULT CALLBACK DragHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0) {
        const auto* record = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        DragSample sample = {static_cast<UINT>(wParam), record->pt, record->pt, {}, 0};
        ScreenToClient(record->hwnd, &sample.client);
        GetClientRect(record->hwnd, &sample.clientRect);
        RECT work = {};
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
            sample.workBottom = work.bottom;
        }
        const HWND main = s_mainWindow;
        int dx = 0, dy = 0;
        switch (s_tracker.OnMouse(sample, main != nullptr, dx, dy)) {
        case CDragTracker::kCapture:
            SetCapture(record->hwnd);
            break;
        case CDragTracker::kRelease:
            ReleaseCapture();
            break;
        case CDragTracker::kMove:
            // Posted: a send would hold this thread until the main thread answers.
            PostMessageW(main, WM_MAIN_MOVE, 0, static_cast<LPARAM>(((dy & 0xFFFF) << 16) | (dx & 0xFFFF)));
            break;
        default:
            break;
        }
    }
    return CallNextHookEx(s_hook, code, wParam, lParam);
}

}  // namespace

CDragTracker::Action CDragTracker::OnMouse(const DragSample& sample, bool mainWindowKnown, int& dx, int& dy)
{
    if (sample.workBottom <= 0 || sample.screen.y >= sample.workBottom - kBottomEdge) {
        // On or near the work area's bottom edge the drag ends.
        if (!m_dragging) {
            return kNone;
        }
        m_dragging = false;
        return kRelease;
    }
    const RECT& r = sample.clientRect;
    const bool inStrip = sample.client.x >= r.left + kLeftMargin && sample.client.x < r.right - kRightMargin &&
                         sample.client.y >= 0 && sample.client.y < kStripHeight;
    if (sample.message == WM_LBUTTONDOWN && mainWindowKnown && inStrip) {
        m_last = sample.screen;
        m_dragging = true;
        return kCapture;
    }
    if (!m_dragging) {
        return kNone;
    }
    if (sample.message == WM_LBUTTONUP) {
        m_dragging = false;
        return kRelease;
    }
    if (sample.message != WM_MOUSEMOVE) {
        return kNone;
    }
    dx = sample.screen.x - m_last.x;
    dy = sample.screen.y - m_last.y;
    m_last = sample.screen;
    return mainWindowKnown ? kMove : kNone;
}

void SetDragMainWindow(HWND window) { s_mainWindow = window; }

bool InstallDragHook(DWORD threadId)
{
    HHOOK hook = SetWindowsHookExW(WH_MOUSE, DragHookProc, nullptr, threadId);
    if (!hook) {
        return false;
    }
    if (HHOOK previous = s_hook.exchange(hook)) {
        UnhookWindowsHookEx(previous);
    }
    return true;
}

void RemoveDragHookIfAny()
{
    if (HHOOK hook = s_hook.exchange(nullptr)) {
        UnhookWindowsHookEx(hook);
    }
}
