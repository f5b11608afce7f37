#include "V8Engine.h"
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <vector>
#include "Records.h"
#include "Text.h"
#include "cef_task.h"
#include "cef_testing.h"
#include "duktape.h"

// The engine's own state behind every context: the heap, the handlers of its native functions and a
// table (in the heap stash) keeping the objects that values outside the engine refer to.
struct JsHeap : std::enable_shared_from_this<JsHeap> {
    duk_context* ctx = nullptr;
    std::vector<CefRefPtr<CefV8Handler>> handlers;
    V8ContextImpl* owner = nullptr;  // cleared when the context object goes
    int nextRef = 1;

    ~JsHeap()
    {
        if (ctx)
            duk_destroy_heap(ctx);
    }
};

namespace {

const char kRefsKey[] = "refs";
const char kHeapKey[] = "heap";
#define HANDLER_KEY DUK_HIDDEN_SYMBOL("handler")
#define NAME_KEY DUK_HIDDEN_SYMBOL("name")

struct Extension {
    CefString name;
    CefString code;
    CefRefPtr<CefV8Handler> handler;
};

std::mutex g_extensionLock;
std::vector<Extension> g_extensions;

// Contexts entered or running a native function on the renderer thread, innermost last.
std::vector<CefRefPtr<V8ContextImpl>> g_contextStack;

void FatalError(void*, const char* message)
{
    RecordViolation(std::string("script engine fatal error: ") + (message ? message : ""));
    abort();
}

JsHeap* HeapOf(duk_context* ctx)
{
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kHeapKey);
    auto* heap = static_cast<JsHeap*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return heap;
}

void PushString(duk_context* ctx, const std::wstring& text)
{
    std::string cesu = Utf16ToCesu8(text);
    duk_push_lstring(ctx, cesu.data(), cesu.size());
}

std::wstring ReadString(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* data = duk_get_lstring(ctx, index, &length);
    return data ? Cesu8ToUtf16(data, length) : std::wstring();
}

int StoreRef(JsHeap& heap, duk_idx_t index)
{
    duk_context* ctx = heap.ctx;
    index = duk_normalize_index(ctx, index);
    int id = heap.nextRef++;
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kRefsKey);
    duk_dup(ctx, index);
    duk_put_prop_index(ctx, -2, (duk_uarridx_t)id);
    duk_pop_2(ctx);
    return id;
}

void PushRef(JsHeap& heap, int id)
{
    duk_context* ctx = heap.ctx;
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kRefsKey);
    duk_get_prop_index(ctx, -1, (duk_uarridx_t)id);
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}

void DropRef(JsHeap& heap, int id)
{
    duk_context* ctx = heap.ctx;
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kRefsKey);
    duk_del_prop_index(ctx, -1, (duk_uarridx_t)id);
    duk_pop_2(ctx);
}

class V8ExceptionImpl : public CefV8Exception {
public:
    V8ExceptionImpl(const CefString& message, int line) : m_message(message), m_line(line) {}
    CefString GetMessage() override { return m_message; }
    int GetLineNumber() override { return m_line; }

private:
    CefString m_message;
    int m_line;
    IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

// The error on top of the stack as an exception; pops it.
CefRefPtr<CefV8Exception> TakeException(duk_context* ctx)
{
    int line = 0;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "lineNumber");
        line = duk_get_int(ctx, -1);
        duk_pop(ctx);
    }
    std::wstring message = Utf8ToUtf16(duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
    return new V8ExceptionImpl(message, line);
}

class V8ValueImpl : public CefV8Value {
public:
    enum class Kind { Undefined, Null, Bool, Number, String, Object };

    explicit V8ValueImpl(Kind kind) : m_kind(kind) {}
    static CefRefPtr<V8ValueImpl> Number(double value)
    {
        CefRefPtr<V8ValueImpl> result = new V8ValueImpl(Kind::Number);
        result->m_number = value;
        return result;
    }
    static CefRefPtr<V8ValueImpl> Boolean(bool value)
    {
        CefRefPtr<V8ValueImpl> result = new V8ValueImpl(Kind::Bool);
        result->m_bool = value;
        return result;
    }
    static CefRefPtr<V8ValueImpl> Text(const std::wstring& value)
    {
        CefRefPtr<V8ValueImpl> result = new V8ValueImpl(Kind::String);
        result->m_string = value;
        return result;
    }

    ~V8ValueImpl() override
    {
        if (!m_heap)
            return;
        std::shared_ptr<JsHeap> heap = m_heap;
        int id = m_ref;
        if (CefCurrentlyOn(TID_RENDERER) || !CefPostTask(TID_RENDERER, CefCreateClosureTask([heap, id] { DropRef(*heap, id); })))
            DropRef(*heap, id);
    }

    // Copies a primitive out of the engine, or keeps a reference to an object.
    static CefRefPtr<CefV8Value> Wrap(const std::shared_ptr<JsHeap>& heap, duk_idx_t index)
    {
        duk_context* ctx = heap->ctx;
        CefRefPtr<V8ValueImpl> value;
        switch (duk_get_type(ctx, index)) {
        case DUK_TYPE_NULL: value = new V8ValueImpl(Kind::Null); break;
        case DUK_TYPE_BOOLEAN: value = Boolean(duk_get_boolean(ctx, index) != 0); break;
        case DUK_TYPE_NUMBER: value = Number(duk_get_number(ctx, index)); break;
        case DUK_TYPE_STRING: value = Text(ReadString(ctx, index)); break;
        case DUK_TYPE_OBJECT:
        case DUK_TYPE_LIGHTFUNC:
            value = new V8ValueImpl(Kind::Object);
            value->m_heap = heap;
            value->m_isArray = duk_is_array(ctx, index) != 0;
            value->m_isFunction = duk_is_function(ctx, index) != 0;
            value->m_ref = StoreRef(*heap, index);
            break;
        default: value = new V8ValueImpl(Kind::Undefined); break;
        }
        return value.get();
    }

    // Pushes the value onto the heap's stack; values of another heap and null become undefined.
    static void Push(JsHeap& heap, CefV8Value* value)
    {
        auto* impl = static_cast<V8ValueImpl*>(value);
        if (!impl) {
            duk_push_undefined(heap.ctx);
            return;
        }
        switch (impl->m_kind) {
        case Kind::Null: duk_push_null(heap.ctx); break;
        case Kind::Bool: duk_push_boolean(heap.ctx, impl->m_bool); break;
        case Kind::Number: duk_push_number(heap.ctx, impl->m_number); break;
        case Kind::String: PushString(heap.ctx, impl->m_string); break;
        case Kind::Object:
            if (impl->m_heap.get() == &heap)
                PushRef(heap, impl->m_ref);
            else
                duk_push_undefined(heap.ctx);
            break;
        default: duk_push_undefined(heap.ctx); break;
        }
    }

    bool IsValid() override { return true; }
    bool IsUndefined() override { return m_kind == Kind::Undefined; }
    bool IsNull() override { return m_kind == Kind::Null; }
    bool IsBool() override { return m_kind == Kind::Bool; }
    bool IsInt() override { return IsIntegral() && m_number >= -2147483648.0 && m_number <= 2147483647.0; }
    bool IsUInt() override { return IsIntegral() && m_number >= 0 && m_number <= 4294967295.0; }
    bool IsDouble() override { return m_kind == Kind::Number; }
    bool IsString() override { return m_kind == Kind::String; }
    bool IsObject() override { return m_kind == Kind::Object; }
    bool IsArray() override { return m_kind == Kind::Object && m_isArray; }
    bool IsFunction() override { return m_kind == Kind::Object && m_isFunction; }
    bool IsSame(CefRefPtr<CefV8Value> that) override
    {
        auto* other = static_cast<V8ValueImpl*>(that.get());
        if (!other || other->m_kind != m_kind)
            return false;
        if (m_kind != Kind::Object)
            return m_bool == other->m_bool && m_number == other->m_number && m_string == other->m_string;
        if (m_heap != other->m_heap || !OnRendererThread("CefV8Value::IsSame"))
            return false;
        PushRef(*m_heap, m_ref);
        PushRef(*m_heap, other->m_ref);
        bool same = duk_strict_equals(m_heap->ctx, -1, -2) != 0;
        duk_pop_2(m_heap->ctx);
        return same;
    }

    bool GetBoolValue() override { return m_kind == Kind::Bool && m_bool; }
    int32_t GetIntValue() override { return IsDouble() ? (int32_t)(int64_t)m_number : 0; }
    uint32_t GetUIntValue() override { return IsDouble() ? (uint32_t)(int64_t)m_number : 0; }
    double GetDoubleValue() override { return IsDouble() ? m_number : 0; }
    CefString GetStringValue() override { return m_kind == Kind::String ? m_string : std::wstring(); }

    bool HasException() override { return m_exception != nullptr; }
    CefRefPtr<CefV8Exception> GetException() override { return m_exception; }
    bool ClearException() override
    {
        m_exception = nullptr;
        return true;
    }

    bool HasValue(const CefString& key) override
    {
        return WithObject("CefV8Value::HasValue", [&](duk_context* ctx) {
            PushString(ctx, key.ToWString());
            return duk_has_prop(ctx, -2) != 0;
        });
    }
    bool HasValue(int index) override
    {
        return WithObject("CefV8Value::HasValue", [&](duk_context* ctx) {
            duk_push_int(ctx, index);
            return duk_has_prop(ctx, -2) != 0;
        });
    }
    bool DeleteValue(const CefString& key) override
    {
        return WithObject("CefV8Value::DeleteValue", [&](duk_context* ctx) {
            PushString(ctx, key.ToWString());
            return duk_del_prop(ctx, -2) != 0;
        });
    }
    CefRefPtr<CefV8Value> GetValue(const CefString& key) override
    {
        CefRefPtr<CefV8Value> result;
        WithObject("CefV8Value::GetValue", [&](duk_context* ctx) {
            PushString(ctx, key.ToWString());
            duk_get_prop(ctx, -2);
            result = Wrap(m_heap, -1);
            duk_pop(ctx);
            return true;
        });
        return result;
    }
    CefRefPtr<CefV8Value> GetValue(int index) override
    {
        CefRefPtr<CefV8Value> result;
        WithObject("CefV8Value::GetValue", [&](duk_context* ctx) {
            duk_get_prop_index(ctx, -1, (duk_uarridx_t)index);
            result = Wrap(m_heap, -1);
            duk_pop(ctx);
            return true;
        });
        return result;
    }
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, CefV8PropertyAttribute) override
    {
        return WithObject("CefV8Value::SetValue", [&](duk_context* ctx) {
            PushString(ctx, key.ToWString());
            Push(*m_heap, value.get());
            return duk_put_prop(ctx, -3) != 0;
        });
    }
    bool SetValue(int index, CefRefPtr<CefV8Value> value) override
    {
        return WithObject("CefV8Value::SetValue", [&](duk_context* ctx) {
            Push(*m_heap, value.get());
            return duk_put_prop_index(ctx, -2, (duk_uarridx_t)index) != 0;
        });
    }
    bool GetKeys(std::vector<CefString>& keys) override
    {
        return WithObject("CefV8Value::GetKeys", [&](duk_context* ctx) {
            duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
            while (duk_next(ctx, -1, 0)) {
                keys.push_back(ReadString(ctx, -1));
                duk_pop(ctx);
            }
            duk_pop(ctx);
            return true;
        });
    }
    int GetArrayLength() override
    {
        int length = 0;
        WithObject("CefV8Value::GetArrayLength", [&](duk_context* ctx) {
            length = m_isArray ? (int)duk_get_length(ctx, -1) : 0;
            return true;
        });
        return length;
    }

    CefString GetFunctionName() override
    {
        std::wstring name;
        if (IsFunction()) {
            WithObject("CefV8Value::GetFunctionName", [&](duk_context* ctx) {
                duk_get_prop_string(ctx, -1, "name");
                if (duk_is_string(ctx, -1))
                    name = ReadString(ctx, -1);
                duk_pop(ctx);
                return true;
            });
        }
        return name;
    }
    CefRefPtr<CefV8Handler> GetFunctionHandler() override
    {
        CefRefPtr<CefV8Handler> handler;
        if (IsFunction()) {
            WithObject("CefV8Value::GetFunctionHandler", [&](duk_context* ctx) {
                if (duk_get_prop_string(ctx, -1, HANDLER_KEY)) {
                    size_t index = (size_t)duk_get_int(ctx, -1);
                    if (index < m_heap->handlers.size())
                        handler = m_heap->handlers[index];
                }
                duk_pop(ctx);
                return true;
            });
        }
        return handler;
    }
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override
    {
        return ExecuteFunctionWithContext(nullptr, object, arguments);
    }
    CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                     const CefV8ValueList& arguments) override;

private:
    bool IsIntegral() const
    {
        return m_kind == Kind::Number && std::isfinite(m_number) && std::floor(m_number) == m_number &&
               !(m_number == 0 && std::signbit(m_number));
    }

    bool OnRendererThread(const char* call) { return RequireThread(TID_RENDERER, call); }

    // Runs op with the object pushed on the stack; false for non-objects or off the renderer thread.
    template <class Op>
    bool WithObject(const char* call, Op op)
    {
        if (m_kind != Kind::Object || !OnRendererThread(call))
            return false;
        PushRef(*m_heap, m_ref);
        bool result = op(m_heap->ctx);
        duk_pop(m_heap->ctx);
        return result;
    }

    Kind m_kind;
    bool m_bool = false;
    double m_number = 0;
    std::wstring m_string;
    std::shared_ptr<JsHeap> m_heap;
    int m_ref = 0;
    bool m_isArray = false;
    bool m_isFunction = false;
    CefRefPtr<CefV8Exception> m_exception;
    IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

// Keeps a context current while the engine runs on its behalf.
class ContextScope {
public:
    explicit ContextScope(V8ContextImpl* context) : m_active(context != nullptr)
    {
        if (m_active)
            g_contextStack.push_back(context);
    }
    ~ContextScope()
    {
        if (m_active)
            g_contextStack.pop_back();
    }

private:
    bool m_active;
};

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments)
{
    if (!IsFunction() || !OnRendererThread("CefV8Value::ExecuteFunction"))
        return nullptr;
    if (!context && g_contextStack.empty()) {
        RecordViolation("CefV8Value::ExecuteFunction called outside any context");
        return nullptr;
    }
    duk_context* ctx = m_heap->ctx;
    ContextScope scope(m_heap->owner);
    PushRef(*m_heap, m_ref);
    if (object)
        Push(*m_heap, object.get());
    else
        duk_push_global_object(ctx);
    for (const auto& argument : arguments)
        Push(*m_heap, argument.get());
    CefRefPtr<CefV8Value> result;
    if (duk_pcall_method(ctx, (duk_idx_t)arguments.size()) == DUK_EXEC_SUCCESS) {
        m_exception = nullptr;
        result = Wrap(m_heap, -1);
        duk_pop(ctx);
    } else {
        m_exception = TakeException(ctx);
    }
    return result;
}

// The native part of a function call: leaves the result (or the error to throw) on the stack.
// Returns false when the error is to be thrown. No C++ object outlives it, so the caller may throw.
bool RunNativeFunction(duk_context* ctx)
{
    duk_idx_t argumentCount = duk_get_top(ctx);
    JsHeap* heap = HeapOf(ctx);
    std::shared_ptr<JsHeap> shared = heap->shared_from_this();

    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, HANDLER_KEY);
    size_t handlerIndex = (size_t)duk_get_int(ctx, -1);
    duk_get_prop_string(ctx, -2, NAME_KEY);
    CefString name(ReadString(ctx, -1));
    duk_pop_3(ctx);
    if (handlerIndex >= heap->handlers.size()) {
        duk_push_undefined(ctx);
        return true;
    }

    CefV8ValueList arguments;
    for (duk_idx_t i = 0; i < argumentCount; ++i)
        arguments.push_back(V8ValueImpl::Wrap(shared, i));
    // A function called without a receiver gets the global object, as in a sloppy-mode page.
    duk_push_this(ctx);
    if (duk_is_undefined(ctx, -1) || duk_is_null(ctx, -1)) {
        duk_pop(ctx);
        duk_push_global_object(ctx);
    }
    CefRefPtr<CefV8Value> receiver = V8ValueImpl::Wrap(shared, -1);
    duk_pop(ctx);

    CefRefPtr<CefV8Value> retval;
    CefString exception;
    CefRefPtr<CefV8Handler> handler = heap->handlers[handlerIndex];
    bool handled;
    {
        ContextScope scope(heap->owner);
        handled = handler->Execute(name, receiver, arguments, retval, exception);
    }
    if (handled && !exception.empty()) {
        duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", exception.ToString().c_str());
        return false;
    }
    V8ValueImpl::Push(*heap, handled ? retval.get() : nullptr);
    return true;
}

duk_ret_t NativeFunctionTrampoline(duk_context* ctx)
{
    if (RunNativeFunction(ctx))
        return 1;
    return duk_throw(ctx);
}

// Pushes a native function that reaches handlers[handlerIndex] under the name.
void PushNativeFunction(duk_context* ctx, size_t handlerIndex, const std::wstring& name)
{
    duk_push_c_function(ctx, NativeFunctionTrampoline, DUK_VARARGS);
    duk_push_int(ctx, (duk_int_t)handlerIndex);
    duk_put_prop_string(ctx, -2, HANDLER_KEY);
    PushString(ctx, name);
    duk_put_prop_string(ctx, -2, NAME_KEY);
    duk_push_string(ctx, "name");
    PushString(ctx, name);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

// __cefNative(extension index, name): the native function an extension declared.
duk_ret_t ExtensionNative(duk_context* ctx)
{
    size_t index = (size_t)duk_require_int(ctx, 0);
    std::wstring name = ReadString(ctx, 1);
    PushNativeFunction(ctx, index, name);
    return 1;
}

duk_ret_t ConsoleLog(duk_context* ctx)
{
    std::string text;
    for (duk_idx_t i = 0; i < duk_get_top(ctx); ++i) {
        if (i)
            text += " ";
        duk_dup(ctx, i);
        duk_safe_to_string(ctx, -1);
        text += Utf16ToUtf8(ReadString(ctx, -1));
        duk_pop(ctx);
    }
    RecordEvent("console: " + text);
    return 0;
}

// "native function NAME();" becomes a variable bound to the extension's native function.
std::wstring BindNativeDeclarations(const std::wstring& code, size_t extensionIndex)
{
    static const std::wregex declaration(L"native\\s+function\\s+([A-Za-z_$][A-Za-z0-9_$]*)\\s*\\(\\s*\\)\\s*;");
    std::wstring replacement = L"var $1 = __cefNative(" + std::to_wstring(extensionIndex) + L", \"$1\");";
    return std::regex_replace(code, declaration, replacement);
}

void DefineHiddenGlobal(duk_context* ctx, const char* name, duk_c_function function, duk_idx_t argumentCount)
{
    duk_push_global_object(ctx);
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, function, argumentCount);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_WRITABLE |
                              DUK_DEFPROP_HAVE_CONFIGURABLE);
    duk_pop(ctx);
}

// Compiles and runs code as a program; leaves the result or the error on the stack.
bool RunProgram(duk_context* ctx, const std::wstring& code, const std::string& sourceName)
{
    std::string cesu = Utf16ToCesu8(code);
    duk_push_string(ctx, sourceName.c_str());
    if (duk_pcompile_lstring_filename(ctx, 0, cesu.data(), cesu.size()) != 0)
        return false;
    return duk_pcall(ctx, 0) == DUK_EXEC_SUCCESS;
}

std::string ErrorText(duk_context* ctx)
{
    return duk_safe_to_string(ctx, -1);
}

V8ContextImpl* CurrentContext()
{
    return g_contextStack.empty() ? nullptr : g_contextStack.back().get();
}

CefRefPtr<V8ContextImpl> ContextForCreate(const char* call)
{
    if (!RequireThread(TID_RENDERER, call))
        return nullptr;
    V8ContextImpl* context = CurrentContext();
    if (!context)
        RecordViolation(std::string(call) + " called outside any context");
    return context;
}

template <class Fill>
CefRefPtr<CefV8Value> CreateInCurrentContext(const char* call, Fill fill)
{
    CefRefPtr<V8ContextImpl> context = ContextForCreate(call);
    if (!context)
        return nullptr;
    duk_context* ctx = context->Heap()->ctx;
    fill(*context->Heap());
    CefRefPtr<CefV8Value> value = V8ValueImpl::Wrap(context->Heap(), -1);
    duk_pop(ctx);
    return value;
}
}

V8ContextImpl::V8ContextImpl(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : m_heap(std::make_shared<JsHeap>()), m_browser(browser), m_frame(frame)
{
    m_heap->owner = this;
    m_heap->ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, FatalError);
    duk_context* ctx = m_heap->ctx;
    duk_push_heap_stash(ctx);
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, kRefsKey);
    duk_push_pointer(ctx, m_heap.get());
    duk_put_prop_string(ctx, -2, kHeapKey);
    duk_pop(ctx);
}

V8ContextImpl::~V8ContextImpl()
{
    m_heap->owner = nullptr;
}

bool V8ContextImpl::IsValid()
{
    return m_attached;
}

CefRefPtr<CefBrowser> V8ContextImpl::GetBrowser()
{
    return m_attached ? m_browser : nullptr;
}

CefRefPtr<CefFrame> V8ContextImpl::GetFrame()
{
    return m_attached ? m_frame : nullptr;
}

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal()
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::GetGlobal"))
        return nullptr;
    duk_push_global_object(m_heap->ctx);
    CefRefPtr<CefV8Value> global = V8ValueImpl::Wrap(m_heap, -1);
    duk_pop(m_heap->ctx);
    return global;
}

bool V8ContextImpl::Enter()
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::Enter"))
        return false;
    g_contextStack.push_back(this);
    return true;
}

bool V8ContextImpl::Exit()
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::Exit"))
        return false;
    if (g_contextStack.empty() || g_contextStack.back().get() != this) {
        RecordViolation("CefV8Context::Exit of a context that is not the innermost");
        return false;
    }
    g_contextStack.pop_back();
    return true;
}

bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that)
{
    return that.get() == this;
}

bool V8ContextImpl::Eval(const CefString& code, CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception)
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::Eval"))
        return false;
    ContextScope scope(this);
    duk_context* ctx = m_heap->ctx;
    if (!RunProgram(ctx, code.ToWString(), "eval")) {
        exception = TakeException(ctx);
        return false;
    }
    retval = V8ValueImpl::Wrap(m_heap, -1);
    duk_pop(ctx);
    return true;
}

void V8ContextImpl::Detach()
{
    m_attached = false;
    m_browser = nullptr;
    m_frame = nullptr;
}

void V8ContextImpl::InitializePage(const std::wstring& url, const std::wstring& title)
{
    duk_context* ctx = m_heap->ctx;
    ContextScope scope(this);
    duk_push_global_object(ctx);
    duk_dup(ctx, -1);
    duk_put_prop_string(ctx, -2, "window");
    duk_dup(ctx, -1);
    duk_put_prop_string(ctx, -2, "self");
    duk_push_object(ctx);
    PushString(ctx, title);
    duk_put_prop_string(ctx, -2, "title");
    PushString(ctx, url);
    duk_put_prop_string(ctx, -2, "URL");
    duk_put_prop_string(ctx, -2, "document");
    duk_push_object(ctx);
    for (const char* name : {"log", "info", "warn", "error"}) {
        duk_push_c_function(ctx, ConsoleLog, DUK_VARARGS);
        duk_put_prop_string(ctx, -2, name);
    }
    duk_put_prop_string(ctx, -2, "console");
    duk_pop(ctx);
    DefineHiddenGlobal(ctx, "__cefNative", ExtensionNative, 2);

    std::vector<Extension> extensions;
    {
        std::lock_guard<std::mutex> guard(g_extensionLock);
        extensions = g_extensions;
    }
    for (const Extension& extension : extensions) {
        size_t index = m_heap->handlers.size();
        m_heap->handlers.push_back(extension.handler);
        if (!RunProgram(ctx, BindNativeDeclarations(extension.code.ToWString(), index), extension.name.ToString()))
            RecordViolation("extension " + extension.name.ToString() + " failed: " + ErrorText(ctx));
        duk_pop(ctx);
    }
}

void V8ContextImpl::RunPageScript(const std::wstring& code, const std::string& sourceName)
{
    ContextScope scope(this);
    duk_context* ctx = m_heap->ctx;
    if (!RunProgram(ctx, code, sourceName))
        RecordEvent("script error: " + ErrorText(ctx));
    duk_pop(ctx);
}

bool V8ContextImpl::EvalToJson(const std::wstring& code, std::string& result)
{
    ContextScope scope(this);
    duk_context* ctx = m_heap->ctx;
    bool ok = RunProgram(ctx, code, "eval");
    if (ok && duk_is_undefined(ctx, -1)) {
        result = "undefined";
    } else {
        if (ok)
            duk_json_encode(ctx, -1);
        duk_safe_to_string(ctx, -1);
        result = Utf16ToUtf8(ReadString(ctx, -1));
    }
    duk_pop(ctx);
    return ok;
}

CefString CefTestExtensionCode(const CefString& extensionName)
{
    std::lock_guard<std::mutex> guard(g_extensionLock);
    for (const Extension& extension : g_extensions) {
        if (extension.name == extensionName)
            return extension.code;
    }
    return CefString();
}

void ClearExtensions()
{
    std::lock_guard<std::mutex> guard(g_extensionLock);
    g_extensions.clear();
}

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext()
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::GetCurrentContext"))
        return nullptr;
    return CurrentContext();
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext()
{
    return GetCurrentContext();
}

bool CefV8Context::InContext()
{
    return CefCurrentlyOn(TID_RENDERER) && !g_contextStack.empty();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined()
{
    return new V8ValueImpl(V8ValueImpl::Kind::Undefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull()
{
    return new V8ValueImpl(V8ValueImpl::Kind::Null);
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value)
{
    return V8ValueImpl::Boolean(value).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value)
{
    return V8ValueImpl::Number(value).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value)
{
    return V8ValueImpl::Number(value).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value)
{
    return V8ValueImpl::Number(value).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value)
{
    return V8ValueImpl::Text(value.ToWString()).get();
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject()
{
    return CreateInCurrentContext("CefV8Value::CreateObject", [](JsHeap& heap) { duk_push_object(heap.ctx); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length)
{
    return CreateInCurrentContext("CefV8Value::CreateArray", [length](JsHeap& heap) {
        duk_push_array(heap.ctx);
        duk_push_int(heap.ctx, length < 0 ? 0 : length);
        duk_put_prop_string(heap.ctx, -2, "length");
    });
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    if (!handler)
        return nullptr;
    return CreateInCurrentContext("CefV8Value::CreateFunction", [&](JsHeap& heap) {
        heap.handlers.push_back(handler);
        PushNativeFunction(heap.ctx, heap.handlers.size() - 1, name.ToWString());
    });
}

bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler)
{
    if (!RequireThread(TID_RENDERER, "CefRegisterExtension"))
        return false;
    std::lock_guard<std::mutex> guard(g_extensionLock);
    g_extensions.push_back({extensionName, javascriptCode, handler});
    RecordEvent("extension: " + extensionName.ToString());
    return true;
}
