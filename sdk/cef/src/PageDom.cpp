#include "PageDom.h"
#include "EngineHeap.h"

// The functions below are called by page code. Engine calls that may throw come before any C++
// object is made or after it is gone: a throw jumps over the function's frame.
namespace {

#define ELEMENT_ID_KEY DUK_HIDDEN_SYMBOL("elementId")

PageContent* PageOf(duk_context* ctx)
{
    return HeapOf(ctx)->page.get();
}

// Pushes the text, protected: false with the error on top of the stack.
bool PushResult(duk_context* ctx, const std::wstring& text)
{
    std::string cesu = Utf16ToCesu8(text);
    return Protected(ctx, 0, 1, [&cesu](duk_context* c) -> duk_ret_t {
        PushText(c, cesu);
        return 1;
    });
}

bool PushTitle(duk_context* ctx)
{
    PageContent* page = PageOf(ctx);
    return PushResult(ctx, page ? page->Title() : std::wstring());
}

void SetTitle(duk_context* ctx, duk_idx_t index)
{
    if (PageContent* page = PageOf(ctx))
        page->SetTitle(ReadString(ctx, index));
}

bool HasElement(duk_context* ctx, duk_idx_t index)
{
    PageContent* page = PageOf(ctx);
    return page && page->HasElement(ReadString(ctx, index));
}

bool PushElementText(duk_context* ctx, duk_idx_t idIndex)
{
    PageContent* page = PageOf(ctx);
    return PushResult(ctx, page ? page->ElementText(ReadString(ctx, idIndex)) : std::wstring());
}

void SetElementText(duk_context* ctx, duk_idx_t idIndex, duk_idx_t textIndex)
{
    if (PageContent* page = PageOf(ctx))
        page->SetElementText(ReadString(ctx, idIndex), ReadString(ctx, textIndex));
}

duk_ret_t TitleGetter(duk_context* ctx)
{
    return PushTitle(ctx) ? 1 : duk_throw(ctx);
}

duk_ret_t TitleSetter(duk_context* ctx)
{
    duk_safe_to_string(ctx, 0);
    SetTitle(ctx, 0);
    return 0;
}

// Leaves the element's id on top of the stack.
void PushElementId(duk_context* ctx)
{
    duk_push_this(ctx);
    duk_get_prop_string(ctx, -1, ELEMENT_ID_KEY);
}

duk_ret_t ElementTextGetter(duk_context* ctx)
{
    PushElementId(ctx);
    return PushElementText(ctx, -1) ? 1 : duk_throw(ctx);
}

duk_ret_t ElementTextSetter(duk_context* ctx)
{
    duk_safe_to_string(ctx, 0);
    PushElementId(ctx);
    SetElementText(ctx, -1, 0);
    return 0;
}

// Defines an accessor named name on the object on top of the stack.
void DefineAccessor(duk_context* ctx, const char* name, duk_c_function getter, duk_c_function setter)
{
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, getter, 0);
    duk_push_c_function(ctx, setter, 1);
    duk_def_prop(ctx, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_ENUMERABLE |
                              DUK_DEFPROP_SET_CONFIGURABLE);
}

// An element is known only by the block its id starts.
duk_ret_t GetElementById(duk_context* ctx)
{
    duk_safe_to_string(ctx, 0);
    if (!HasElement(ctx, 0)) {
        duk_push_null(ctx);
        return 1;
    }
    duk_push_object(ctx);
    duk_dup(ctx, 0);
    duk_put_prop_string(ctx, -2, ELEMENT_ID_KEY);
    duk_dup(ctx, 0);
    duk_put_prop_string(ctx, -2, "id");
    DefineAccessor(ctx, "textContent", ElementTextGetter, ElementTextSetter);
    DefineAccessor(ctx, "innerText", ElementTextGetter, ElementTextSetter);
    return 1;
}
}

void DefineDocumentMembers(duk_context* ctx)
{
    DefineAccessor(ctx, "title", TitleGetter, TitleSetter);
    duk_push_c_function(ctx, GetElementById, 1);
    duk_put_prop_string(ctx, -2, "getElementById");
}
