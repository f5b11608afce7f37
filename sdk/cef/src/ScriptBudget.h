#pragma once
// Page scripts run under a time budget, so that a script that never ends cannot hold the renderer
// thread, and with it every other page and the shutdown: while it runs bytecode the engine asks
// whether the run is over its budget and, when it is, ends the run with an error.
#include <windows.h>
#include <atomic>

// How long one run of the engine may take, counted from the outermost call into it on a thread.
const DWORD kScriptBudgetMs = 5000;

// Whether a page may still run code, shared by its heap and its browser. A page that was left
// (another page's document took its place, or its browser closed) runs no more, nor does one whose
// run overran its budget: code sent to it later is refused, and a run of it under way ends at the
// engine's next check. So a page holds the renderer for one budget at most, answers included.
class PageScripts {
public:
    void Leave() { m_left = true; }
    void Overran() { m_overran = true; }
    bool Left() const { return m_left; }
    bool MayRun() const { return !m_left && !m_overran; }

private:
    std::atomic<bool> m_left{false};
    std::atomic<bool> m_overran{false};
};

// Held around every call into the engine; the outermost one on a thread starts the budget.
class ScriptRun {
public:
    ScriptRun();
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // True when the engine ended this thread's last outermost run: its budget ran out, its page
    // may no longer run, or the scripts were stopped.
    static bool LastRunCutShort();
};

// CefShutdown stops every script at the engine's next check, and those started later at once;
// CefInitialize lets them run again.
void StopScripts(bool stop);
