// The value conversions between script values, message lists and VARIANTs, on the real engine.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>
#include <functional>
#include "BridgeSupport.h"
#include "JsBridgeValues.h"
#include "VariantConversion.h"
#include "cef_testing.h"

namespace {

// Runs the body on the renderer thread inside the page's context.
void InPage(BridgeSession& session, const std::function<void(CefRefPtr<CefV8Context>)>& body)
{
    int id = session.BrowserId();
    // The ASSERT inside ends the lambda alone, so a missing context skips the body and marks the
    // test as failed.
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        CefRefPtr<CefV8Context> context = CefTestPageContext(id);
        ASSERT_TRUE(context);
        // Script values can be created and evaluated only inside an entered context, and each
        // Enter needs its Exit.
        context->Enter();
        body(context);
        context->Exit();
    }));
}

// A failed evaluation is recorded with its code but does not stop the caller, which then gets
// whatever value holds, null to begin with.
CefRefPtr<CefV8Value> Evaluate(CefRefPtr<CefV8Context> context, const std::string& code)
{
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> exception;
    EXPECT_TRUE(context->Eval(code, value, exception)) << code;
    return value;
}

TEST(VariantConversion, ScriptValuesToVariants)
{
    // Whole numbers take the narrowest type that holds them: VT_I4 up to 2147483647, VT_UI4 from
    // 2147483648 to 4294967295, and VT_R8 beyond that or below -2147483648. -0 stays a double
    // because an integer would lose its sign. True is -1, the value of VARIANT_TRUE. Objects,
    // arrays and functions become VT_EMPTY like null.
    const std::pair<const char*, const char*> cases[] = {
        {"'abc'", "VT_BSTR abc"},
        {"''", "VT_BSTR "},
        {"'a\\u0000b'.length", "VT_I4 3"},
        {"5", "VT_I4 5"},
        {"-2147483648", "VT_I4 -2147483648"},
        {"2147483648", "VT_UI4 2147483648"},
        {"3e9", "VT_UI4 3000000000"},
        {"4294967295", "VT_UI4 4294967295"},
        {"4294967296", "VT_R8 4294967296"},
        {"-2147483649", "VT_R8 -2147483649"},
        {"1.5", "VT_R8 1.5"},
        {"-0", "VT_R8 -0"},
        {"true", "VT_BOOL -1"},
        {"false", "VT_BOOL 0"},
        {"null", "VT_EMPTY"},
        {"undefined", "VT_EMPTY"},
        {"({a:1})", "VT_EMPTY"},
        {"[1,2]", "VT_EMPTY"},
        {"(function(){})", "VT_EMPTY"},
    };
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    InPage(session, [&](CefRefPtr<CefV8Context> context) {
        for (const auto& c : cases) {
            VARIANT variant;
            VariantInit(&variant);
            V8ValueToVariant(Evaluate(context, c.first), variant);
            EXPECT_EQ(c.second, DescribeVariant(variant)) << c.first;
            // The conversion allocates a BSTR for text, and the caller has to free it.
            VariantClear(&variant);
        }
        // Embedded nulls and non-BMP text survive in the BSTR's own length.
        VARIANT text;
        VariantInit(&text);
        V8ValueToVariant(Evaluate(context, "'a\\u0000b\\ud83d\\ude00\\u4e2d'"), text);
        ASSERT_EQ(VT_BSTR, text.vt);
        // Six UTF-16 units: a, the null, b, two surrogate halves and one more character. Both
        // lengths are given explicitly, since a string built from the pointer alone would end
        // after the a.
        EXPECT_EQ(std::wstring(L"a\0b\xd83d\xde00\x4e2d", 6), std::wstring(text.bstrVal, SysStringLen(text.bstrVal)));
        VariantClear(&text);
    });
}

TEST(VariantConversion, ArgumentsKeepTheirPositions)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    InPage(session, [&](CefRefPtr<CefV8Context> context) {
        // A script null and a missing value both give VT_EMPTY in their own place, so the 7 stays
        // at index 3 rather than moving up.
        CefV8ValueList arguments = {Evaluate(context, "null"), Evaluate(context, "'x'"), nullptr,
                                    Evaluate(context, "7")};
        std::vector<VARIANT> variants = V8ArgumentsToVariants(arguments);
        EXPECT_EQ("[VT_EMPTY, VT_BSTR x, VT_EMPTY, VT_I4 7]", DescribeVariants(variants));
        for (VARIANT& variant : variants)
            VariantClear(&variant);
    });
}

TEST(VariantConversion, VariantsToScriptValues)
{
    struct Case {
        VARTYPE type;
        long bits;
        const char* expected;  // typeof:value, or "none"
    };
    // The bits are written through lVal and read back by type, so -1 as VT_UINT becomes
    // 4294967295. "none" means that the conversion returns no value at all. VT_UI4 is among those,
    // although script numbers above 2147483647 convert to it the other way.
    const Case cases[] = {
        {VT_I4, 7, "number:7"},           {VT_INT, -3, "number:-3"},
        {VT_UINT, -1, "number:4294967295"}, {VT_BOOL, 1, "boolean:true"},
        {VT_BOOL, 0, "boolean:false"},    {VT_UI4, 9, "none"},
        {VT_DATE, 0, "none"},             {VT_EMPTY, 0, "none"},
        {VT_I2, 1, "none"},
    };
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("function show(v){ return typeof v + ':' + v; }")));
    InPage(session, [&](CefRefPtr<CefV8Context> context) {
        // The page's own function describes the value, so the check covers what a script would see
        // and not just what the C++ wrapper reports.
        CefRefPtr<CefV8Value> show = context->GetGlobal()->GetValue("show");
        for (const Case& c : cases) {
            VARIANT variant;
            VariantInit(&variant);
            variant.vt = c.type;
            variant.lVal = c.bits;
            CefRefPtr<CefV8Value> value = VariantToV8Value(variant);
            // A missing value is caught first, because it can be neither passed to the function
            // nor described by it.
            std::string seen = value ? show->ExecuteFunction(nullptr, {value})->GetStringValue().ToString() : "none";
            EXPECT_EQ(c.expected, seen) << DescribeVariant(variant);
        }
        VARIANT real;
        real.vt = VT_R8;
        real.dblVal = 2.5;
        EXPECT_EQ(2.5, VariantToV8Value(real)->GetDoubleValue());
        VARIANT text;
        text.vt = VT_BSTR;
        // The length is passed because SysAllocString would stop at the embedded null and keep
        // just the a.
        text.bstrVal = SysAllocStringLen(L"a\0b", 3);
        EXPECT_EQ(std::wstring(L"a\0b", 3), VariantToV8Value(text)->GetStringValue().ToWString());
        VariantClear(&text);
    });
}

TEST(VariantConversion, ListPositionsToVariants)
{
    // One position of each kind the list can hold. The nested list, the dictionary and the binary
    // value have no VARIANT form here and become VT_EMPTY, and the false at the end shows that
    // they still take up their places.
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetInt(0, 3);
    list->SetNull(1);
    list->SetString(2, "s");
    CefRefPtr<CefListValue> nested = CefListValue::Create();
    nested->SetInt(0, 1);
    list->SetList(3, nested);
    list->SetDouble(4, 1.5);
    list->SetBool(5, true);
    list->SetDictionary(6, CefDictionaryValue::Create());
    list->SetBinary(7, CefBinaryValue::Create("ab", 2));
    list->SetBool(8, false);
    std::vector<VARIANT> variants = ListValueToVariants(list);
    EXPECT_EQ("[VT_I4 3, VT_EMPTY, VT_BSTR s, VT_EMPTY, VT_R8 1.5, VT_BOOL -1, VT_EMPTY, VT_EMPTY, VT_BOOL 0]",
              DescribeVariants(variants));
    for (VARIANT& variant : variants)
        VariantClear(&variant);
    // No positions give no variants, rather than one empty variant.
    EXPECT_TRUE(ListValueToVariants(CefListValue::Create()).empty());
}

TEST(VariantConversion, VariantsToListPositions)
{
    struct Case {
        VARTYPE type;
        long bits;
        CefValueType listType;
        const char* value;
    };
    // A list has no unsigned type, so VT_UINT with the bits of -1 is stored as the int -1, where
    // the conversion to a script value gives 4294967295. VT_UI4 and VT_DATE store nothing and read
    // as null.
    const Case cases[] = {
        {VT_I4, 7, VTYPE_INT, "7"},          {VT_INT, -2, VTYPE_INT, "-2"},
        {VT_UINT, -1, VTYPE_INT, "-1"},      {VT_BOOL, 1, VTYPE_BOOL, "true"},
        {VT_UI4, 5, VTYPE_NULL, ""},         {VT_DATE, 5, VTYPE_NULL, ""},
    };
    for (const Case& c : cases) {
        CefRefPtr<CefListValue> list = CefListValue::Create();
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = c.type;
        variant.lVal = c.bits;
        // Writing to position 1 of an empty list also shows that the given position is used, not
        // the next free one.
        VariantToListValue(list, 1, variant);
        list->SetInt(2, 0);  // an unset position reads as null once a later one is set
        EXPECT_EQ(c.listType, list->GetType(1)) << DescribeVariant(variant);
        if (c.listType == VTYPE_INT) {
            EXPECT_EQ(std::stoi(c.value), list->GetInt(1));
        }
        if (c.listType == VTYPE_BOOL) {
            EXPECT_TRUE(list->GetBool(1));
        }
    }
    CefRefPtr<CefListValue> list = CefListValue::Create();
    VARIANT variant;
    variant.vt = VT_BSTR;
    variant.bstrVal = SysAllocStringLen(L"x\0y", 3);
    VariantToListValue(list, 0, variant);
    // Cleared while the type is still VT_BSTR. VariantClear frees by type, so setting VT_R8 first
    // would leak the string.
    VariantClear(&variant);
    EXPECT_EQ(std::wstring(L"x\0y", 3), list->GetString(0).ToWString());
    variant.vt = VT_R8;
    variant.dblVal = 0.25;
    VariantToListValue(list, 1, variant);
    EXPECT_EQ(VTYPE_DOUBLE, list->GetType(1));
    EXPECT_EQ(0.25, list->GetDouble(1));
}

TEST(VariantConversion, MessageValuesRoundTripThroughTheEngine)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    InPage(session, [&](CefRefPtr<CefV8Context> context) {
        CefRefPtr<CefListValue> list = CefListValue::Create();
        // One budget serves all positions of a message, so each conversion takes from what the
        // earlier ones left.
        MessageBudget budget;
        V8ValueToListValue(list, 0, Evaluate(context, "[1,'s',[true],2.5,null]"), budget);
        // A function has no message form and leaves its position unset; the text written to
        // position 2 afterwards makes it readable as null.
        V8ValueToListValue(list, 1, Evaluate(context, "(function(){})"), budget);
        V8ValueToListValue(list, 2, Evaluate(context, "'end'"), budget);
        ASSERT_EQ(VTYPE_LIST, list->GetType(0));
        EXPECT_EQ(VTYPE_NULL, list->GetType(1));
        CefRefPtr<CefV8Value> back = ListValueToV8Value(list, 0);
        // The engine's own JSON.stringify turns the returned array into text, which compares
        // nested values and their types in one step.
        CefRefPtr<CefV8Value> json = context->GetGlobal()->GetValue("JSON")->GetValue("stringify");
        EXPECT_EQ("[1,\"s\",[true],2.5,null]", json->ExecuteFunction(nullptr, {back})->GetStringValue().ToString());
        EXPECT_TRUE(ListValueToV8Value(list, 1)->IsNull());
        // A position past the end of the list gives a script null too, not a missing value.
        EXPECT_TRUE(ListValueToV8Value(list, 9)->IsNull());
        // An array holding itself stops at the nesting limit instead of exhausting the stack.
        CefRefPtr<CefListValue> cyclic = CefListValue::Create();
        V8ValueToListValue(cyclic, 0, Evaluate(context, "var a = [1]; a.push(a); a"), budget);
        EXPECT_EQ(VTYPE_LIST, cyclic->GetType(0));
    });
}

// The positions of a list and of every list nested in it.
size_t CountPositions(CefRefPtr<CefListValue> list)
{
    // Positions that hold a list count themselves as well as their contents: a list holding just
    // [7,8] gives 1 + 2 = 3.
    size_t count = list->GetSize();
    for (size_t i = 0; i < list->GetSize(); ++i) {
        if (list->GetType(i) == VTYPE_LIST)
            count += CountPositions(list->GetList(i));
    }
    return count;
}

TEST(VariantConversion, PageArraysAreBoundedInElementsAndLength)
{
    // Taken from a new budget, so the expectations below follow the limit if it changes.
    const size_t kBudget = MessageBudget().elementsLeft;
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    InPage(session, [&](CefRefPtr<CefV8Context> context) {
        // The same array twice at every level: 2^22 leaves, of which one message takes its budget,
        // depth first.
        CefRefPtr<CefListValue> doubling = CefListValue::Create();
        MessageBudget budget;
        V8ValueToListValue(doubling, 0, Evaluate(context, "var d = [7, 8]; for (var i = 0; i < 21; ++i) d = [d, d]; d"),
                           budget);
        // Uses the budget the first position has already spent, so this array arrives as an empty
        // list.
        V8ValueToListValue(doubling, 1, Evaluate(context, "[1]"), budget);
        // The 2 are the top positions, which are not charged to the budget. All the elements below
        // them add up to exactly the budget.
        EXPECT_EQ(kBudget + 2, CountPositions(doubling));
        CefRefPtr<CefListValue> deepest = doubling->GetList(0);
        // The first GetList reaches the outermost pair, and 21 steps down the left side undo the
        // 21 rounds of the script, ending at [7, 8].
        for (int level = 0; level < 21; ++level)
            deepest = deepest->GetList(0);
        EXPECT_EQ(7, deepest->GetInt(0));
        EXPECT_EQ(0u, doubling->GetList(1)->GetSize());  // nothing left for the second position

        // A length of 3e9 is cut to the budget, not read as a negative size.
        CefRefPtr<CefListValue> longList = CefListValue::Create();
        // The first budget is used up, so the long array needs one of its own to show where its
        // length is cut.
        MessageBudget fresh;
        V8ValueToListValue(longList, 0, Evaluate(context, "var l = [5]; l.length = 3e9; l"), fresh);
        ASSERT_EQ(VTYPE_LIST, longList->GetType(0));
        EXPECT_EQ(kBudget, longList->GetList(0)->GetSize());
        EXPECT_EQ(5, longList->GetList(0)->GetInt(0));
        // Elements the array never had are still counted and read as null right up to the last
        // position, so the list keeps its full size.
        EXPECT_EQ(VTYPE_NULL, longList->GetList(0)->GetType(kBudget - 1));
    });
}
}
