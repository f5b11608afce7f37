// The main window's refresh, daily-restart and keep-alive threads (each runs its worker until the
// process ends or the console restarts) and its side of the page's drag hook.
#include "DlgMain.h"

#include "DragHook.h"

void DlgMain::RefreshThread()
{
    // The event resets itself: signals that come during a refresh collapse into one more run.
    while (WaitForSingleObject(m_hRefreshEvent, INFINITE) == WAIT_OBJECT_0) {
        m_workers->RefreshData();
    }
}

bool DlgMain::RefreshPendingNum() { return m_workers->RefreshPendingNum(); }

void DlgMain::DailyRestartThread() { m_workers->DailyRestart(); }

void DlgMain::TokenKeepAliveThread() { m_workers->TokenKeepAlive(); }

void DlgMain::StoreDragHookWindow() { SetDragMainWindow(m_hWnd); }

void DlgMain::RemoveDragHook() { RemoveDragHookIfAny(); }
