#include <memory>
#include "Browser.h"
#include "Text.h"
#include "cef_testing.h"

bool CefTestRunOn(CefThreadId thread, const std::function<void()>& closure, int timeoutMs)
{
    if (CefCurrentlyOn(thread)) {
        closure();
        return true;
    }
    // The event outlives a timed-out wait: the task may still run later.
    std::shared_ptr<void> done(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle);
    std::function<void()> work = closure;
    if (!CefPostTask(thread, CefCreateClosureTask([done, work] {
            work();
            SetEvent(done.get());
        })))
        return false;
    return WaitForSingleObject(done.get(), (DWORD)timeoutMs) == WAIT_OBJECT_0;
}

CefRefPtr<CefV8Context> CefTestPageContext(int browserId)
{
    CefRefPtr<BrowserCore> core = FindBrowser(browserId);
    return core ? core->PageContext().get() : nullptr;
}

bool CefTestEvalInPage(int browserId, const std::string& code, std::string& result, int timeoutMs)
{
    // Shared with the task, which may still run after a timed-out wait.
    struct Outcome {
        bool ok = false;
        std::string value = "no page";
    };
    auto outcome = std::make_shared<Outcome>();
    std::wstring text = Utf8ToUtf16(code);
    bool ran = CefTestRunOn(TID_RENDERER, [outcome, browserId, text] {
        CefRefPtr<BrowserCore> core = FindBrowser(browserId);
        CefRefPtr<V8ContextImpl> context = core ? core->PageContext() : nullptr;
        if (context)
            outcome->ok = context->EvalToJson(text, outcome->value);
    }, timeoutMs);
    result = ran ? outcome->value : "timed out";
    return ran && outcome->ok;
}
