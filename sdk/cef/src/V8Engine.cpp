/*
 * Implements the V8 values, contexts and extensions of the CEF interface on the Duktape engine,
 * with one engine heap per context. Primitives are copied out to C++, while objects stay in the
 * engine and are reached by numbers in a table kept in the heap's stash. In the other direction, a
 * page's call to a native function goes through a trampoline to a handler found by its position in
 * the heap's list. Engine work belongs on the renderer thread, where a stack of contexts tells
 * which one is current. A context is constructed, set up by InitializePage and then runs scripts;
 * object values share its heap and can outlive it.
 */
#include "V8Engine.h"
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <vector>
#include "EngineHeap.h"
#include "PageDom.h"
#include "Records.h"
#include "Text.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {
std::atomic<int> g_liveHeaps{0};
}

JsHeap::JsHeap()
{
    ++g_liveHeaps;
}

JsHeap::~JsHeap()
{
    if (ctx)
        duk_destroy_heap(ctx);
    --g_liveHeaps;
}

namespace {

const char kRefsKey[] = "refs";
// Script code cannot form a hidden symbol as a key, so a page does not come across the handler
// index and name stored on its native functions.
#define HANDLER_KEY DUK_HIDDEN_SYMBOL("handler")
#define NAME_KEY DUK_HIDDEN_SYMBOL("name")

// Registered for the whole process. InitializePage copies the list, so an extension registered
// later does not reach pages already set up.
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
    // Duktape does not allow its fatal error handler to return, as the heap is then in an unknown
    // state.
    abort();
}

// The helpers below run inside protected bodies.

int StoreRef(JsHeap& heap, duk_context* ctx, duk_idx_t index)
{
    // A relative index such as -1 would mean another entry once the stash is pushed, so it is made
    // absolute first.
    index = duk_normalize_index(ctx, index);
    // The counter only goes up, so a number dropped late cannot take another value's entry with
    // it.
    int id = heap.nextRef++;
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kRefsKey);
    duk_dup(ctx, index);
    duk_put_prop_index(ctx, -2, (duk_uarridx_t)id);
    duk_pop_2(ctx);
    return id;
}

void PushRef(duk_context* ctx, int id)
{
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kRefsKey);
    duk_get_prop_index(ctx, -1, (duk_uarridx_t)id);
    // The stack holds stash, table and value here; the two removals take out what lies below the
    // value. A number without an entry gives undefined.
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}

void DropRef(JsHeap& heap, int id)
{
    // Called from the destructor of a value, so an engine error has to end inside this protected
    // call.
    Protected(heap.ctx, 0, 0, [id](duk_context* ctx) -> duk_ret_t {
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, kRefsKey);
        duk_del_prop_index(ctx, -1, (duk_uarridx_t)id);
        return 0;
    });
}

struct ErrorData {
    std::wstring message;
    int line = 0;
};

// Pops the error on top of the stack. Reading it runs protected, since it may raise again (a getter on
// lineNumber, a throwing toString): what cannot be read is left out.
ErrorData TakeError(duk_context* ctx)
{
    ErrorData error;
    Protected(ctx, 1, 0, [&error](duk_context* c) -> duk_ret_t {
        duk_dup(c, -1);
        duk_safe_to_string(c, -1);
        error.message = ReadString(c, -1);
        duk_pop(c);
        if (duk_is_object(c, -1)) {
            duk_get_prop_string(c, -1, "lineNumber");
            error.line = duk_get_int(c, -1);
        }
        return 0;
    });
    return error;
}

std::string TakeErrorText(duk_context* ctx)
{
    return Utf16ToUtf8(TakeError(ctx).message);
}

class V8ExceptionImpl : public CefV8Exception {
public:
    explicit V8ExceptionImpl(const ErrorData& error) : m_message(error.message), m_line(error.line) {}
    CefString GetMessage() override { return m_message; }
    int GetLineNumber() override { return m_line; }

private:
    CefString m_message;
    int m_line;
    IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

CefRefPtr<CefV8Exception> TakeException(duk_context* ctx)
{
    return new V8ExceptionImpl(TakeError(ctx));
}

// What code sent to a page that may no longer run any gets instead of running.
const wchar_t kRefusedText[] = L"Error: the page runs no more scripts";

CefRefPtr<CefV8Exception> RefusalException()
{
    ErrorData error;
    error.message = kRefusedText;
    return new V8ExceptionImpl(error);
}

enum class ValueKind { Undefined, Null, Bool, Number, String, Object };

// A value as the C++ side keeps it: primitives copied out of the engine, objects as a reference in
// the heap's table.
struct ValueData {
    ValueKind kind = ValueKind::Undefined;
    bool boolean = false;
    double number = 0;
    std::wstring text;
    // Has a meaning only for the kind Object. The V8ValueImpl built from this data drops the
    // reference when it goes, so one reference must end up in one value; two would drop it twice.
    int ref = 0;
    bool isArray = false;
    bool isFunction = false;
};

// Inside a protected body: the value at index, an object kept by a new reference.
void ReadValue(JsHeap& heap, duk_context* ctx, duk_idx_t index, ValueData& data)
{
    switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_NULL: data.kind = ValueKind::Null; break;
    case DUK_TYPE_BOOLEAN:
        data.kind = ValueKind::Bool;
        data.boolean = duk_get_boolean(ctx, index) != 0;
        break;
    case DUK_TYPE_NUMBER:
        data.kind = ValueKind::Number;
        data.number = duk_get_number(ctx, index);
        break;
    case DUK_TYPE_STRING:
        data.kind = ValueKind::String;
        data.text = ReadString(ctx, index);
        break;
    case DUK_TYPE_OBJECT:
    // Duktape gives its lightweight functions a type of their own; to C++ they are objects like
    // other functions.
    case DUK_TYPE_LIGHTFUNC:
        data.isArray = duk_is_array(ctx, index) != 0;
        data.isFunction = duk_is_function(ctx, index) != 0;
        data.ref = StoreRef(heap, ctx, index);
        data.kind = ValueKind::Object;  // only once the reference exists
        break;
    // Plain buffers and pointers, which have no counterpart among the kinds, read as undefined as
    // well.
    default: data.kind = ValueKind::Undefined; break;
    }
}

class V8ValueImpl : public CefV8Value {
public:
    // An object value keeps its heap; the reference in data becomes this value's.
    V8ValueImpl(const ValueData& data, const std::shared_ptr<JsHeap>& heap) : m_value(data)
    {
        // A primitive keeps no heap, so it outlives its page and can be pushed into another one.
        // The engine's form of a string is made here, ahead of time, because Push runs in
        // protected bodies, where an engine error would jump over a temporary string.
        if (m_value.kind == ValueKind::Object)
            m_heap = heap;
        else if (m_value.kind == ValueKind::String)
            m_cesu = Utf16ToCesu8(m_value.text);
    }
    static CefRefPtr<CefV8Value> Make(const ValueData& data, const std::shared_ptr<JsHeap>& heap = nullptr)
    {
        return new V8ValueImpl(data, heap);
    }
    static CefRefPtr<CefV8Value> OfKind(ValueKind kind)
    {
        ValueData data;
        data.kind = kind;
        return Make(data);
    }
    static CefRefPtr<CefV8Value> Number(double value)
    {
        ValueData data;
        data.kind = ValueKind::Number;
        data.number = value;
        return Make(data);
    }
    static CefRefPtr<CefV8Value> Boolean(bool value)
    {
        ValueData data;
        data.kind = ValueKind::Bool;
        data.boolean = value;
        return Make(data);
    }
    static CefRefPtr<CefV8Value> Text(const std::wstring& value)
    {
        ValueData data;
        data.kind = ValueKind::String;
        data.text = value;
        return Make(data);
    }

    ~V8ValueImpl() override
    {
        if (!m_heap)
            return;
        // The table belongs to the renderer thread, so another thread posts the drop there, and
        // the task's shared pointer keeps the heap alive until it has run. When the renderer takes
        // no tasks, the reference is dropped on this thread instead.
        std::shared_ptr<JsHeap> heap = m_heap;
        int id = m_value.ref;
        if (CefCurrentlyOn(TID_RENDERER) ||
            !CefPostTask(TID_RENDERER, CefCreateClosureTask([heap, id] { DropRef(*heap, id); })))
            DropRef(*heap, id);
    }

    // Inside a protected body: pushes the value; values of another heap and null become undefined.
    static void Push(duk_context* ctx, JsHeap& heap, CefV8Value* value)
    {
        // The cast relies on the value being a V8ValueImpl; an object of another class derived
        // from CefV8Value must not be passed in.
        auto* impl = static_cast<V8ValueImpl*>(value);
        if (!impl) {
            duk_push_undefined(ctx);
            return;
        }
        const ValueData& data = impl->m_value;
        switch (data.kind) {
        case ValueKind::Null: duk_push_null(ctx); break;
        case ValueKind::Bool: duk_push_boolean(ctx, data.boolean); break;
        case ValueKind::Number: duk_push_number(ctx, data.number); break;
        case ValueKind::String: PushText(ctx, impl->m_cesu); break;
        case ValueKind::Object:
            // A reference number counts only in its own heap: number 7 of one page may stand for
            // quite another object in the next.
            if (impl->m_heap.get() == &heap)
                PushRef(ctx, data.ref);
            else
                duk_push_undefined(ctx);
            break;
        default: duk_push_undefined(ctx); break;
        }
    }

    bool IsValid() override { return true; }
    bool IsUndefined() override { return m_value.kind == ValueKind::Undefined; }
    bool IsNull() override { return m_value.kind == ValueKind::Null; }
    bool IsBool() override { return m_value.kind == ValueKind::Bool; }
    // The number tests overlap: 5 is Int, UInt and Double, -1 is not UInt, 3000000000 is not Int,
    // and 1.5 is Double alone.
    bool IsInt() override { return IsIntegral() && NumberValue() >= -2147483648.0 && NumberValue() <= 2147483647.0; }
    bool IsUInt() override { return IsIntegral() && NumberValue() >= 0 && NumberValue() <= 4294967295.0; }
    bool IsDouble() override { return m_value.kind == ValueKind::Number; }
    bool IsString() override { return m_value.kind == ValueKind::String; }
    bool IsObject() override { return m_value.kind == ValueKind::Object; }
    bool IsArray() override { return IsObject() && m_value.isArray; }
    bool IsFunction() override { return IsObject() && m_value.isFunction; }
    bool IsSame(CefRefPtr<CefV8Value> that) override
    {
        auto* other = static_cast<V8ValueImpl*>(that.get());
        if (!other || other->m_value.kind != m_value.kind)
            return false;
        // The kinds are equal and fields of other kinds keep their defaults, so one comparison
        // serves the primitives. NaN differs from itself, as with === in script.
        if (m_value.kind != ValueKind::Object)
            return m_value.boolean == other->m_value.boolean && m_value.number == other->m_value.number &&
                   m_value.text == other->m_value.text;
        if (m_heap != other->m_heap || !OnRendererThread("CefV8Value::IsSame"))
            return false;
        bool same = false;
        int first = m_value.ref, second = other->m_value.ref;
        // Reading the same object twice stores two references, so different numbers prove nothing
        // and the objects themselves are compared.
        Protected(m_heap->ctx, 0, 0, [&](duk_context* ctx) -> duk_ret_t {
            PushRef(ctx, first);
            PushRef(ctx, second);
            same = duk_strict_equals(ctx, -1, -2) != 0;
            return 0;
        });
        return same;
    }

    bool GetBoolValue() override { return IsBool() && m_value.boolean; }
    // Going through 64 bits makes a value above the int range wrap: 4294967295 reads as -1 here,
    // and -1 reads as 4294967295 in GetUIntValue.
    int32_t GetIntValue() override { return IsDouble() ? (int32_t)(int64_t)NumberValue() : 0; }
    uint32_t GetUIntValue() override { return IsDouble() ? (uint32_t)(int64_t)NumberValue() : 0; }
    double GetDoubleValue() override { return IsDouble() ? NumberValue() : 0; }
    CefString GetStringValue() override { return IsString() ? m_value.text : std::wstring(); }

    bool HasException() override { return m_exception != nullptr; }
    CefRefPtr<CefV8Exception> GetException() override { return m_exception; }
    bool ClearException() override
    {
        m_exception = nullptr;
        return true;
    }

    // Property access runs page code (getters, Proxy traps) and fails on frozen objects: a failure
    // gives false, null or nothing, and the error becomes this value's exception.
    bool HasValue(const CefString& key) override
    {
        // Converted before the protected body starts, so that an engine error in there jumps over
        // no string in the making. The other methods that take a key do the same.
        std::string name = Utf16ToCesu8(key.ToWString());
        return WithObject("CefV8Value::HasValue", [&](duk_context* ctx) {
            PushText(ctx, name);
            // The object was on top when the body began; with the key above it, it is at -2.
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
        std::string name = Utf16ToCesu8(key.ToWString());
        return WithObject("CefV8Value::DeleteValue", [&](duk_context* ctx) {
            PushText(ctx, name);
            return duk_del_prop(ctx, -2) != 0;
        });
    }
    CefRefPtr<CefV8Value> GetValue(const CefString& key) override
    {
        std::string name = Utf16ToCesu8(key.ToWString());
        return ReadProperty("CefV8Value::GetValue", [&](duk_context* ctx) {
            PushText(ctx, name);
            duk_get_prop(ctx, -2);
        });
    }
    CefRefPtr<CefV8Value> GetValue(int index) override
    {
        return ReadProperty("CefV8Value::GetValue",
                            [&](duk_context* ctx) { duk_get_prop_index(ctx, -1, (duk_uarridx_t)index); });
    }
    // The attribute argument has no effect: the property is set by a plain assignment.
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, CefV8PropertyAttribute) override
    {
        std::string name = Utf16ToCesu8(key.ToWString());
        return WithObject("CefV8Value::SetValue", [&](duk_context* ctx) {
            PushText(ctx, name);
            Push(ctx, *m_heap, value.get());
            // Key and value lie above the object, which is therefore at -3; the engine pops both.
            return duk_put_prop(ctx, -3) != 0;
        });
    }
    bool SetValue(int index, CefRefPtr<CefV8Value> value) override
    {
        return WithObject("CefV8Value::SetValue", [&](duk_context* ctx) {
            Push(ctx, *m_heap, value.get());
            return duk_put_prop_index(ctx, -2, (duk_uarridx_t)index) != 0;
        });
    }
    bool GetKeys(std::vector<CefString>& keys) override
    {
        // Collected apart, so the caller's list stays untouched when the enumeration fails
        // halfway. On success the names are added behind what the list already holds.
        std::vector<CefString> found;
        if (!WithObject("CefV8Value::GetKeys", [&](duk_context* ctx) {
                // Inherited and non-enumerable properties are left out.
                duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
                while (duk_next(ctx, -1, 0)) {
                    found.push_back(ReadString(ctx, -1));
                    duk_pop(ctx);
                }
                return true;
            }))
            return false;
        keys.insert(keys.end(), found.begin(), found.end());
        return true;
    }
    // Lengths beyond the int range read as INT_MAX.
    int GetArrayLength() override
    {
        duk_size_t length = 0;
        WithObject("CefV8Value::GetArrayLength", [&](duk_context* ctx) {
            // An object that is no array counts as length 0, even if it has a length property.
            length = m_value.isArray ? duk_get_length(ctx, -1) : 0;
            return true;
        });
        return length > (duk_size_t)INT_MAX ? INT_MAX : (int)length;
    }

    CefString GetFunctionName() override
    {
        std::wstring name;
        if (IsFunction()) {
            WithObject("CefV8Value::GetFunctionName", [&](duk_context* ctx) {
                duk_get_prop_string(ctx, -1, "name");
                // A script can redefine the name of a function as something other than text; the
                // result is then empty.
                if (duk_is_string(ctx, -1))
                    name = ReadString(ctx, -1);
                return true;
            });
        }
        return name;
    }
    CefRefPtr<CefV8Handler> GetFunctionHandler() override
    {
        duk_int_t index = -1;
        if (IsFunction()) {
            WithObject("CefV8Value::GetFunctionHandler", [&](duk_context* ctx) {
                // A function written in script has no such key, so index stays -1 and the result
                // is null.
                if (duk_get_prop_string(ctx, -1, HANDLER_KEY))
                    index = duk_get_int(ctx, -1);
                return true;
            });
        }
        // For a value that is no object m_heap is null; the test for -1 comes first and keeps it
        // from being used.
        return index >= 0 && (size_t)index < m_heap->handlers.size() ? m_heap->handlers[index] : nullptr;
    }
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override
    {
        return ExecuteFunctionWithContext(nullptr, object, arguments);
    }
    CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                     const CefV8ValueList& arguments) override;

private:
    double NumberValue() const { return m_value.number; }
    bool IsIntegral() const
    {
        // Infinity equals its own floor, so it needs the separate finite test. Negative zero is no
        // integer here, since an int would lose its sign.
        return m_value.kind == ValueKind::Number && std::isfinite(NumberValue()) &&
               std::floor(NumberValue()) == NumberValue() && !(NumberValue() == 0 && std::signbit(NumberValue()));
    }

    bool OnRendererThread(const char* call) { return RequireThread(TID_RENDERER, call); }

    // Runs op(ctx) protected with the object on top of the stack; false for non-objects, off the
    // renderer thread, or when the engine raised an error (then kept as this value's exception).
    template <class Op>
    bool WithObject(const char* call, Op op)
    {
        if (!IsObject() || !OnRendererThread(call))
            return false;
        duk_context* ctx = m_heap->ctx;
        bool result = false;
        int ref = m_value.ref;
        // The protected call leaves exactly one entry on the stack: the error when it fails,
        // otherwise an undefined that fills the slot because the body returns 0. So the failing
        // path takes that entry as the exception and the other one pops it. What op leaves above
        // the object is cleared by the engine.
        if (!Protected(ctx, 0, 1, [&](duk_context* c) -> duk_ret_t {
                PushRef(c, ref);
                result = op(c);
                return 0;
            })) {
            m_exception = TakeException(ctx);
            return false;
        }
        duk_pop(ctx);
        // A successful access forgets the exception of an earlier one, so HasException speaks of
        // the latest access.
        m_exception = nullptr;
        return result;
    }

    // The value that push(ctx) leaves on top of the stack, with the object below it; null on failure.
    template <class PushProperty>
    CefRefPtr<CefV8Value> ReadProperty(const char* call, PushProperty push)
    {
        ValueData data;
        if (!WithObject(call, [&](duk_context* ctx) {
                push(ctx);
                // Read in the same protected body that fetched it: an object made by a getter may
                // be held by nothing but the stack, and it must be in the table before the stack
                // is cleared.
                ReadValue(*m_heap, ctx, -1, data);
                return true;
            }))
            return nullptr;
        return Make(data, m_heap);
    }

    ValueData m_value;
    std::string m_cesu;  // a string as the engine keeps it
    std::shared_ptr<JsHeap> m_heap;
    CefRefPtr<CefV8Exception> m_exception;
    IMPLEMENT_REFCOUNTING(V8ValueImpl);
};

// Keeps a context current while the engine runs on its behalf.
class ContextScope {
public:
    // A heap can outlive its context, and its owner is null then; nothing is pushed in that case,
    // and m_active keeps the destructor from popping another context's entry.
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
    // The context passed in only satisfies this check. The function runs in its own heap, with
    // that heap's owner as the current context.
    if (!context && g_contextStack.empty()) {
        RecordViolation("CefV8Value::ExecuteFunction called outside any context");
        return nullptr;
    }
    // A page that may no longer run gets the refusal as an exception, without the engine being
    // entered.
    if (!m_heap->scripts->MayRun()) {
        m_exception = RefusalException();
        return nullptr;
    }
    duk_context* ctx = m_heap->ctx;
    JsHeap& heap = *m_heap;
    int ref = m_value.ref;
    ContextScope scope(heap.owner);
    ValueData result;
    bool threw = false;
    bool ran = Protected(ctx, 0, 1, [&](duk_context* c) -> duk_ret_t {
        // Duktape guarantees only a limited number of free stack slots, so room is asked for the
        // function, the receiver and the arguments: three arguments need five slots.
        duk_require_stack(c, (duk_idx_t)arguments.size() + 2);
        PushRef(c, ref);
        if (object)
            Push(c, heap, object.get());
        else
            duk_push_global_object(c);
        for (const auto& argument : arguments)
            Push(c, heap, argument.get());
        // An error thrown by the function is caught here and handed out as the body's one result.
        // Errors outside the call, such as lack of memory while pushing arguments, make Protected
        // itself fail. Both ways leave the error on top of the stack for TakeException.
        if (duk_pcall_method(c, (duk_idx_t)arguments.size()) != DUK_EXEC_SUCCESS) {
            threw = true;
            return 1;
        }
        ReadValue(heap, c, -1, result);
        return 0;
    });
    if (!ran || threw) {
        m_exception = TakeException(ctx);
        return nullptr;
    }
    // The result was already read into C++, so what is popped is the undefined in the unused slot.
    duk_pop(ctx);
    m_exception = nullptr;
    return Make(result, m_heap);
}

// The C++ part of a native function: reads the call, runs the handler and leaves the result (or the
// error to throw) on the stack. Its engine calls are all protected, so no engine error jumps over its
// objects; the caller throws, when it returns false, once they are gone.
bool RunNativeFunction(duk_context* ctx)
{
    JsHeap* heap = HeapOf(ctx);
    std::shared_ptr<JsHeap> shared = heap->shared_from_this();
    duk_idx_t argumentCount = duk_get_top(ctx);
    duk_int_t handlerIndex = -1;
    std::wstring name;
    // Sized before the protected body, which only fills slots that exist. An argument not reached
    // before an error stays undefined and owns no reference.
    std::vector<ValueData> argumentData((size_t)argumentCount);
    ValueData receiverData;
    bool read = Protected(ctx, argumentCount, 1, [&](duk_context* c) -> duk_ret_t {
        duk_idx_t first = duk_get_top(c) - argumentCount;
        for (duk_idx_t i = 0; i < argumentCount; ++i)
            ReadValue(*heap, c, first + i, argumentData[(size_t)i]);
        // A function called without a receiver gets the global object, as in a sloppy-mode page.
        duk_push_this(c);
        if (duk_is_undefined(c, -1) || duk_is_null(c, -1))
            duk_push_global_object(c);
        ReadValue(*heap, c, -1, receiverData);
        // One C function stands behind the native functions, so the handler's position and the
        // name are read from the function object being called. Without a stored index the default
        // of -1 leads to no handler.
        duk_push_current_function(c);
        duk_get_prop_string(c, -1, HANDLER_KEY);
        handlerIndex = duk_get_int_default(c, -1, -1);
        duk_get_prop_string(c, -2, NAME_KEY);
        name = ReadString(c, -1);
        return 0;
    });
    // The values own the references taken, whether or not the reading got through.
    CefV8ValueList arguments;
    for (const ValueData& data : argumentData)
        arguments.push_back(V8ValueImpl::Make(data, shared));
    CefRefPtr<CefV8Value> receiver = V8ValueImpl::Make(receiverData, shared);
    // The engine's error is on top of the stack now and is what the trampoline throws.
    if (!read)
        return false;
    duk_pop(ctx);

    // Held by a reference of its own: the handler may create functions while it runs, which adds
    // to heap->handlers and can move its storage.
    CefRefPtr<CefV8Handler> handler;
    if (handlerIndex >= 0 && (size_t)handlerIndex < heap->handlers.size())
        handler = heap->handlers[(size_t)handlerIndex];
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    bool handled = false;
    if (handler) {
        ContextScope scope(heap->owner);
        // Runs outside a protected body, so the handler can call back into the engine and its own
        // C++ objects unwind in the normal way.
        handled = handler->Execute(name, receiver, arguments, retval, exception);
    }
    // The exception text counts only when the handler returned true. A handler that returned
    // false, or left retval null, gives the script undefined.
    std::string error = handled ? exception.ToString() : std::string();
    CefRefPtr<CefV8Value> result = handled ? retval : nullptr;
    // The message goes in through "%s", so a percent sign in it is not read as a format. The body
    // leaves either the result or the error as its single entry, and the return value tells the
    // trampoline which it is.
    bool ran = Protected(ctx, 0, 1, [&](duk_context* c) -> duk_ret_t {
        if (error.empty())
            V8ValueImpl::Push(c, *heap, result.get());
        else
            duk_push_error_object(c, DUK_ERR_ERROR, "%s", error.c_str());
        return 1;
    });
    return ran && error.empty();
}

duk_ret_t NativeFunctionTrampoline(duk_context* ctx)
{
    if (RunNativeFunction(ctx))
        return 1;
    // Takes the error left on top of the stack and does not come back. No C++ object lives in this
    // frame, so nothing is skipped by the jump.
    return duk_throw(ctx);
}

// Inside a protected body or a native function: replaces the name on top of the stack by a native
// function that reaches handlers[handlerIndex] under that name.
void PushNativeFunction(duk_context* ctx, duk_int_t handlerIndex)
{
    // The position is absolute and stays right while the function is built above the name.
    // Removing the name at the end lets the function move down into its place.
    duk_idx_t name = duk_get_top_index(ctx);
    duk_push_c_function(ctx, NativeFunctionTrampoline, DUK_VARARGS);
    duk_push_int(ctx, handlerIndex);
    duk_put_prop_string(ctx, -2, HANDLER_KEY);
    duk_dup(ctx, name);
    duk_put_prop_string(ctx, -2, NAME_KEY);
    duk_push_string(ctx, "name");
    duk_dup(ctx, name);
    // The name of a function is read-only, so a plain assignment would not take; the property is
    // defined by force.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    duk_remove(ctx, name);
}

// __cefNative(extension index, name): the native function an extension declared.
duk_ret_t ExtensionNative(duk_context* ctx)
{
    // Wrong argument types raise an error in the script. The range of the number is not checked
    // until the function is called: RunNativeFunction finds no handler for a number outside the
    // list and returns undefined.
    duk_int_t index = duk_require_int(ctx, 0);
    duk_require_string(ctx, 1);
    duk_dup(ctx, 1);
    PushNativeFunction(ctx, index);
    return 1;
}

// The engine joins the texts: an engine error here unwinds no C++ object.
duk_ret_t ConsoleLog(duk_context* ctx)
{
    duk_idx_t count = duk_get_top(ctx);
    for (duk_idx_t i = 0; i < count; ++i)
        duk_safe_to_string(ctx, i);
    duk_push_string(ctx, " ");
    // duk_join expects the separator below the texts. console.log("a", 1) thus gives "a 1", and a
    // call without arguments gives an empty message.
    duk_insert(ctx, 0);
    duk_join(ctx, count);
    RecordConsoleMessage(Utf16ToUtf8(ReadString(ctx, -1)));
    return 0;
}

// "native function NAME();" becomes a variable bound to the extension's native function.
std::wstring BindNativeDeclarations(const std::wstring& code, size_t extensionIndex)
{
    // With index 2, "native function Add();" turns into var Add = __cefNative(2, "Add"); and the
    // rest of the code stays as it is. Only an empty parameter list matches. The index is a
    // position in the heap's handler list, which need not equal the extension's place in
    // g_extensions.
    static const std::wregex declaration(L"native\\s+function\\s+([A-Za-z_$][A-Za-z0-9_$]*)\\s*\\(\\s*\\)\\s*;");
    std::wstring replacement = L"var $1 = __cefNative(" + std::to_wstring(extensionIndex) + L", \"$1\");";
    return std::regex_replace(code, declaration, replacement);
}

// Inside a protected body: a global the page can use but does not enumerate.
void DefineHiddenGlobal(duk_context* ctx, const char* name, duk_c_function function, duk_idx_t argumentCount)
{
    duk_push_global_object(ctx);
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, function, argumentCount);
    // Naming the three attributes without setting them makes the property non-enumerable,
    // read-only and fixed, so page code can neither replace nor delete it.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_WRITABLE |
                              DUK_DEFPROP_HAVE_CONFIGURABLE);
    duk_pop(ctx);
}

// Compiles and runs code as a program, then read(ctx) with its value on top of the stack, all
// protected. False, with the error on top of the stack for the caller to take, when anything failed.
template <class Read>
bool RunProgram(duk_context* ctx, const std::wstring& code, const std::string& sourceName, Read read)
{
    // Converted outside the protected body, where an engine error cannot jump over it.
    std::string text = Utf16ToCesu8(code);
    bool failed = false;
    bool ran = Protected(ctx, 0, 1, [&](duk_context* c) -> duk_ret_t {
        duk_push_string(c, sourceName.c_str());
        // The compile call consumes the file name pushed before it. Syntax errors and errors
        // thrown while running both end here, with the error returned as the body's one result.
        if (duk_pcompile_lstring_filename(c, 0, text.data(), text.size()) != 0 || duk_pcall(c, 0) != DUK_EXEC_SUCCESS) {
            failed = true;
            return 1;
        }
        // Part of the protected body, so an error raised while reading the value, such as by a
        // toJSON method that throws, fails the whole call.
        read(c);
        return 0;
    });
    if (!ran || failed)
        return false;
    duk_pop(ctx);
    return true;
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
    // Objects, arrays and functions need a heap to live in, and the current context decides which
    // one.
    if (!context)
        RecordViolation(std::string(call) + " called outside any context");
    return context;
}

// fill(heap, ctx) pushes the new value inside a protected body.
template <class Fill>
CefRefPtr<CefV8Value> CreateInCurrentContext(const char* call, Fill fill)
{
    CefRefPtr<V8ContextImpl> context = ContextForCreate(call);
    if (!context)
        return nullptr;
    const std::shared_ptr<JsHeap>& heap = context->Heap();
    ValueData data;
    // No result slot is asked for, so an engine error is discarded and the caller just gets null.
    if (!Protected(heap->ctx, 0, 0, [&](duk_context* ctx) -> duk_ret_t {
            fill(*heap, ctx);
            ReadValue(*heap, ctx, -1, data);
            return 0;
        }))
        return nullptr;
    return V8ValueImpl::Make(data, heap);
}
}

V8ContextImpl::V8ContextImpl(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             std::shared_ptr<PageScripts> scripts)
    : m_heap(std::make_shared<JsHeap>()), m_browser(browser), m_frame(frame)
{
    // A bare pointer, since a counted one would form a cycle with m_heap and neither would ever be
    // freed. The destructor clears it, as values may keep the heap longer than the context lives.
    m_heap->owner = this;
    m_heap->scripts = std::move(scripts);
    // The engine gets this JsHeap as its user data, so owner and scripts are filled in before the
    // engine heap exists.
    m_heap->ctx = duk_create_heap(nullptr, nullptr, nullptr, m_heap.get(), FatalError);
    bool ready = Protected(m_heap->ctx, 0, 0, [](duk_context* ctx) -> duk_ret_t {
        // Page code cannot reach the stash, and what hangs in it is not collected. StoreRef,
        // PushRef and DropRef rely on this table being there.
        duk_push_heap_stash(ctx);
        duk_push_object(ctx);
        duk_put_prop_string(ctx, -2, kRefsKey);
        return 0;
    });
    if (!ready)
        RecordViolation("script engine heap without its reference table");
}

V8ContextImpl::~V8ContextImpl()
{
    // Functions still held by C++ can run after this; ContextScope then finds no owner and pushes
    // nothing.
    m_heap->owner = nullptr;
}

// A page left is no longer valid, as the engine releases a frame's context with its document.
bool V8ContextImpl::IsValid()
{
    return m_attached && !m_heap->scripts->Left();
}

CefRefPtr<CefBrowser> V8ContextImpl::GetBrowser()
{
    return IsValid() ? m_browser : nullptr;
}

CefRefPtr<CefFrame> V8ContextImpl::GetFrame()
{
    return IsValid() ? m_frame : nullptr;
}

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal()
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::GetGlobal"))
        return nullptr;
    ValueData data;
    JsHeap& heap = *m_heap;
    if (!Protected(heap.ctx, 0, 0, [&](duk_context* ctx) -> duk_ret_t {
            duk_push_global_object(ctx);
            ReadValue(heap, ctx, -1, data);
            return 0;
        }))
        return nullptr;
    return V8ValueImpl::Make(data, m_heap);
}

bool V8ContextImpl::Enter()
{
    // A page that was left cannot be entered. A successful Enter has to be matched by an Exit on
    // the same thread, in reverse order when contexts are nested.
    if (!RequireThread(TID_RENDERER, "CefV8Context::Enter") || !IsValid())
        return false;
    g_contextStack.push_back(this);
    return true;
}

bool V8ContextImpl::Exit()
{
    if (!RequireThread(TID_RENDERER, "CefV8Context::Exit"))
        return false;
    // Validity is not asked here, so a context whose page was left after Enter can still be taken
    // off the stack.
    if (g_contextStack.empty() || g_contextStack.back().get() != this) {
        RecordViolation("CefV8Context::Exit of a context that is not the innermost");
        return false;
    }
    // Gives up the reference that Enter put on the stack; no member is used after it.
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
    if (!m_heap->scripts->MayRun()) {
        exception = RefusalException();
        return false;
    }
    ContextScope scope(this);
    JsHeap& heap = *m_heap;
    ValueData data;
    if (!RunProgram(heap.ctx, code.ToWString(), "eval", [&](duk_context* ctx) { ReadValue(heap, ctx, -1, data); })) {
        // Taken while scope still holds the context current, since turning the error into text may
        // run page code.
        exception = TakeException(heap.ctx);
        return false;
    }
    retval = V8ValueImpl::Make(data, m_heap);
    return true;
}

void V8ContextImpl::Detach()
{
    // Drops the counted references to browser and frame, so a client that keeps the context does
    // not keep those alive. The heap stays, and values made from it go on working.
    m_attached = false;
    m_browser = nullptr;
    m_frame = nullptr;
}

const std::shared_ptr<PageScripts>& V8ContextImpl::Scripts() const
{
    return m_heap->scripts;
}

void V8ContextImpl::InitializePage(const std::wstring& url, std::shared_ptr<PageContent> page)
{
    duk_context* ctx = m_heap->ctx;
    ContextScope scope(this);
    // Stored before set-up begins, so the content is there when the extensions' code runs below.
    m_heap->page = std::move(page);
    std::string urlText = Utf16ToCesu8(url);
    bool ready = Protected(ctx, 0, 0, [&](duk_context* c) -> duk_ret_t {
        duk_push_global_object(c);
        // A page of the browser sees no engine object (its coroutines would run native code on
        // stacks the C++ side does not know).
        duk_del_prop_string(c, -1, "Duktape");
        // Both window and self are the global object itself, not copies, so a variable set through
        // one name shows under the other.
        duk_dup(c, -1);
        duk_put_prop_string(c, -2, "window");
        duk_dup(c, -1);
        duk_put_prop_string(c, -2, "self");
        duk_push_object(c);
        DefineDocumentMembers(c);
        PushText(c, urlText);
        duk_put_prop_string(c, -2, "URL");
        duk_put_prop_string(c, -2, "document");
        duk_push_object(c);
        for (const char* name : {"log", "info", "warn", "error"}) {
            duk_push_c_function(c, ConsoleLog, DUK_VARARGS);
            duk_put_prop_string(c, -2, name);
        }
        duk_put_prop_string(c, -2, "console");
        // Has to exist before the extensions run below, because their rewritten declarations call
        // it.
        DefineHiddenGlobal(c, "__cefNative", ExtensionNative, 2);
        return 0;
    });
    if (!ready)
        RecordViolation("page set-up failed: " + TakeErrorText(ctx));

    std::vector<Extension> extensions;
    {
        std::lock_guard<std::mutex> guard(g_extensionLock);
        // Copied so that the lock is not held while extension code runs: its handler may call
        // CefRegisterExtension, which takes the same lock and would wait for ever.
        extensions = g_extensions;
    }
    for (const Extension& extension : extensions) {
        // Taken anew for each extension, as the list can grow in between. The first gets 0; if its
        // handler creates one function while its code runs, that function takes 1 and the next
        // extension gets 2.
        size_t index = m_heap->handlers.size();
        m_heap->handlers.push_back(extension.handler);
        std::wstring code = BindNativeDeclarations(extension.code.ToWString(), index);
        if (RunProgram(ctx, code, extension.name.ToString(), [](duk_context*) {}))
            continue;
        // A page left while it was being set up (its browser closed) ends its run: no fault of
        // the extension's.
        if (m_heap->scripts->Left())
            break;
        RecordViolation("extension " + extension.name.ToString() + " failed: " + TakeErrorText(ctx));
    }
}

std::shared_ptr<PageContent> V8ContextImpl::Page() const
{
    return m_heap->page;
}

bool V8ContextImpl::RunPageScript(const std::wstring& code, const std::string& sourceName)
{
    // False tells the caller that this page runs no more scripts. An ordinary script error still
    // gives true, so one broken script does not stop those after it.
    if (!m_heap->scripts->MayRun())
        return false;
    ContextScope scope(this);
    duk_context* ctx = m_heap->ctx;
    if (RunProgram(ctx, code, sourceName, [](duk_context*) {}))
        return true;
    // Asked before TakeErrorText, which enters the engine again and could replace the answer about
    // the script's own run.
    bool cutShort = ScriptRun::LastRunCutShort();
    std::string error = TakeErrorText(ctx);
    RecordEvent("script error: " + error);
    RecordConsoleMessage("Uncaught " + error);
    return !cutShort;
}

bool V8ContextImpl::EvalToJson(const std::wstring& code, std::string& result)
{
    if (!m_heap->scripts->MayRun()) {
        result = Utf16ToUtf8(kRefusedText);
        return false;
    }
    ContextScope scope(this);
    duk_context* ctx = m_heap->ctx;
    bool ok = RunProgram(ctx, code, "eval", [&](duk_context* c) {
        // Undefined has no JSON form, so it is answered by its name.
        if (duk_is_undefined(c, -1)) {
            result = "undefined";
            return;
        }
        // A string comes out in quotes and ({a: 1}) as {"a":1}. A function encodes to undefined,
        // which the conversion to text turns into the word.
        duk_json_encode(c, -1);
        duk_safe_to_string(c, -1);
        result = Utf16ToUtf8(ReadString(c, -1));
    });
    if (!ok)
        result = TakeErrorText(ctx);
    return ok;
}

int CefTestLivePageHeaps()
{
    return g_liveHeaps;
}

CefString CefTestExtensionCode(const CefString& extensionName)
{
    std::lock_guard<std::mutex> guard(g_extensionLock);
    for (const Extension& extension : g_extensions) {
        // Registering does not check for equal names; the earliest registration is the one found.
        if (extension.name == extensionName)
            return extension.code;
    }
    return CefString();
}

void ClearExtensions()
{
    std::lock_guard<std::mutex> guard(g_extensionLock);
    // Pages already set up keep their handlers, to which their heaps hold references of their own.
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
    // One stack serves both questions, so the entered context is the current one.
    return GetCurrentContext();
}

bool CefV8Context::InContext()
{
    // The thread is tested first because the stack has no lock and belongs to the renderer thread.
    return CefCurrentlyOn(TID_RENDERER) && !g_contextStack.empty();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined()
{
    // Primitive values live wholly in C++, so creating them needs neither a current context nor
    // the renderer thread.
    return V8ValueImpl::OfKind(ValueKind::Undefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull()
{
    return V8ValueImpl::OfKind(ValueKind::Null);
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value)
{
    return V8ValueImpl::Boolean(value);
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value)
{
    // A double holds the 32-bit integers exactly, so one kind covers them. How a number was made
    // is not kept: CreateUInt(5) also answers true to IsInt.
    return V8ValueImpl::Number(value);
}

CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value)
{
    return V8ValueImpl::Number(value);
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value)
{
    return V8ValueImpl::Number(value);
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value)
{
    return V8ValueImpl::Text(value.ToWString());
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject()
{
    return CreateInCurrentContext("CefV8Value::CreateObject", [](JsHeap&, duk_context* ctx) { duk_push_object(ctx); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length)
{
    return CreateInCurrentContext("CefV8Value::CreateArray", [length](JsHeap&, duk_context* ctx) {
        duk_push_array(ctx);
        // Only the length is set and the elements stay holes; a negative length counts as 0.
        duk_push_int(ctx, length < 0 ? 0 : length);
        duk_put_prop_string(ctx, -2, "length");
    });
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    if (!handler)
        return nullptr;
    std::string text = Utf16ToCesu8(name.ToWString());
    return CreateInCurrentContext("CefV8Value::CreateFunction", [&](JsHeap& heap, duk_context* ctx) {
        // The function carries the position its handler takes here, so entries must not be removed
        // or reordered while the heap lives.
        heap.handlers.push_back(handler);
        PushText(ctx, text);
        PushNativeFunction(ctx, (duk_int_t)heap.handlers.size() - 1);
    });
}

bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler)
{
    if (!RequireThread(TID_RENDERER, "CefRegisterExtension"))
        return false;
    std::lock_guard<std::mutex> guard(g_extensionLock);
    // Order matters: InitializePage runs the extensions in the order of this list, so a later one
    // can build on what an earlier one defined.
    g_extensions.push_back({extensionName, javascriptCode, handler});
    RecordEvent("extension: " + extensionName.ToString());
    return true;
}
