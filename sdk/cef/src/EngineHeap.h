#pragma once
// The engine's heap behind every page context, and the protected way C++ calls into it.
#include <memory>
#include <string>
#include <vector>
#include "PageContent.h"
#include "ScriptBudget.h"
#include "Text.h"
#include "cef_v8.h"
#include "duktape.h"

class V8ContextImpl;

// The engine's own state behind every context: the heap, the handlers of its native functions, a
// table (in the heap stash) keeping the objects that values outside the engine refer to, the
// readable content of the page its document shows and whether that page may still run code.
struct JsHeap : std::enable_shared_from_this<JsHeap> {
    duk_context* ctx = nullptr;
    std::shared_ptr<PageScripts> scripts;
    std::vector<CefRefPtr<CefV8Handler>> handlers;
    V8ContextImpl* owner = nullptr;  // cleared when the context object goes
    int nextRef = 1;
    std::shared_ptr<PageContent> page;

    JsHeap();
    ~JsHeap();
};

// Value stack room every protected body may use without asking for more.
const duk_idx_t kBodyStack = 16;

template <class Body>
duk_ret_t RunBody(duk_context* ctx, void* body)
{
    duk_require_stack(ctx, kBodyStack);
    return (*static_cast<Body*>(body))(ctx);
}

// Every engine call made from C++ runs inside Protected. An engine error leaves the body by a jump
// back into duk_safe_call, over the body's own frame: a body therefore keeps no C++ object that needs
// its destructor, and only writes into objects that outlive it. The body replaces the nargs values on
// top of the stack by the values it returns, cut or padded to nrets; after an error the first is the
// error. Bodies use indices relative to the top only. The call counts against the script budget.
template <class Body>
bool Protected(duk_context* ctx, duk_idx_t nargs, duk_idx_t nrets, Body body)
{
    ScriptRun run;
    return duk_safe_call(ctx, RunBody<Body>, &body, nargs, nrets) == DUK_EXEC_SUCCESS;
}

// The heap behind a context of it.
inline JsHeap* HeapOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return static_cast<JsHeap*>(functions.udata);
}

inline void PushText(duk_context* ctx, const std::string& cesu)
{
    duk_push_lstring(ctx, cesu.data(), cesu.size());
}

inline std::wstring ReadString(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* data = duk_get_lstring(ctx, index, &length);
    return data ? Cesu8ToUtf16(data, length) : std::wstring();
}
