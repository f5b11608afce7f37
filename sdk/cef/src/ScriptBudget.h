#pragma once
// Page scripts run under a time budget, so that a script that never ends cannot hold the renderer
// thread, and with it every other page and the shutdown: while it runs bytecode the engine asks
// whether the run is over its budget and, when it is, ends the run with an error.
#include <windows.h>

// How long one run of the engine may take, counted from the outermost call into it on a thread.
const DWORD kScriptBudgetMs = 5000;

// Held around every call into the engine; the outermost one on a thread starts the budget.
class ScriptRun {
public:
    ScriptRun();
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // True when the engine ended this thread's last outermost run: its budget ran out, or the
    // scripts were stopped.
    static bool LastRunCutShort();
};

// CefShutdown stops every script at the engine's next check, and those started later at once;
// CefInitialize lets them run again.
void StopScripts(bool stop);
