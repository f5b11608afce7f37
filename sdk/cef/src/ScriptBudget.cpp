#include "ScriptBudget.h"
#include <atomic>
#include "duktape.h"

namespace {
std::atomic<bool> g_scriptsStopped{false};
thread_local int t_runDepth = 0;
thread_local ULONGLONG t_runDeadline = 0;
thread_local bool t_runCutShort = false;
}

ScriptRun::ScriptRun()
{
    if (t_runDepth++ == 0) {
        t_runDeadline = GetTickCount64() + kScriptBudgetMs;
        t_runCutShort = false;
    }
}

ScriptRun::~ScriptRun()
{
    --t_runDepth;
}

bool ScriptRun::LastRunCutShort()
{
    return t_runCutShort;
}

void StopScripts(bool stop)
{
    g_scriptsStopped = stop;
}

// The engine's execution-timeout check (the dependency build points DUK_USE_EXEC_TIMEOUT_CHECK here).
// Once true it stays true until the run ends, so the page cannot catch the error and go on.
extern "C" duk_bool_t libcef_script_over_budget(void*)
{
    bool over = g_scriptsStopped || (t_runDepth > 0 && GetTickCount64() > t_runDeadline);
    if (over)
        t_runCutShort = true;
    return over;
}
