#include "ScriptBudget.h"
#include <atomic>
#include "EngineHeap.h"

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

// The engine's execution-timeout check (the dependency build points DUK_USE_EXEC_TIMEOUT_CHECK here),
// given the heap of the code it runs. Once true it stays true until the run ends, so the page cannot
// catch the error and go on; for a page that overran or was left it stays true for good.
extern "C" duk_bool_t libcef_script_over_budget(void* heapData)
{
    PageScripts& page = *static_cast<JsHeap*>(heapData)->scripts;
    bool overBudget = t_runDepth > 0 && GetTickCount64() > t_runDeadline;
    if (overBudget)
        page.Overran();
    bool over = g_scriptsStopped || overBudget || !page.MayRun();
    if (over)
        t_runCutShort = true;
    return over;
}
