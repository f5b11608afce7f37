// Script values and page contexts on the engine: V8's number rules, native functions of extensions,
// a fresh context per navigation, and violations for calls off the renderer thread.
#include <gtest/gtest.h>
#include <climits>
#include "LayerSupport.h"
#include "cef_testing.h"
#include "cef_v8.h"

namespace {

CefRefPtr<CefV8Value> Evaluate(CefRefPtr<CefV8Context> context, const std::string& code)
{
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> exception;
    EXPECT_TRUE(context->Eval(code, value, exception)) << code;
    return value;
}

TEST(ScriptEngine, NumbersFollowV8Rules)
{
    struct Case {
        const char* code;
        bool isInt, isUInt, isDouble;
    };
    const Case cases[] = {
        {"5", true, true, true},          {"0", true, true, true},
        {"-1", true, false, true},        {"2147483647", true, true, true},
        {"2147483648", false, true, true}, {"3e9", false, true, true},
        {"4294967295", false, true, true}, {"4294967296", false, false, true},
        {"-2147483648", true, false, true}, {"-2147483649", false, false, true},
        {"1.5", false, false, true},      {"-0", false, false, true},
        {"NaN", false, false, true},      {"'5'", false, false, false},
        {"true", false, false, false},
    };
    LayerSession session;
    ASSERT_TRUE(session.Open("data:text/html,<p>numbers</p>"));
    int id = session.BrowserId();
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        CefRefPtr<CefV8Context> context = CefTestPageContext(id);
        ASSERT_TRUE(context);
        for (const Case& c : cases) {
            CefRefPtr<CefV8Value> value = Evaluate(context, c.code);
            EXPECT_EQ(c.isInt, value->IsInt()) << c.code;
            EXPECT_EQ(c.isUInt, value->IsUInt()) << c.code;
            EXPECT_EQ(c.isDouble, value->IsDouble()) << c.code;
        }
        EXPECT_EQ(3000000000u, Evaluate(context, "3e9")->GetUIntValue());
    }));
    EXPECT_FALSE(CefV8Value::CreateUInt(3000000000u)->IsInt());
    EXPECT_TRUE(CefV8Value::CreateUInt(5)->IsInt());
    EXPECT_FALSE(CefV8Value::CreateInt(-1)->IsUInt());
    EXPECT_FALSE(CefV8Value::CreateBool(true)->IsInt());
}

class EchoHandler : public CefV8Handler {
public:
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override
    {
        if (name == CefString("Fail")) {
            exception = "refused";
            return true;
        }
        bool globalReceiver = object->HasValue("Echo");
        retval = CefV8Value::CreateString(name.ToString() + ":" + std::to_string(arguments.size()) +
                                          (globalReceiver ? ":global" : ":other"));
        return true;
    }
    IMPLEMENT_REFCOUNTING(EchoHandler);
};

class ExtensionApp : public RecordingRenderer {
public:
    void OnWebKitInitialized() override
    {
        CefRegisterExtension("Echo", "var Echo = {};(function(){ Echo.Call = function(a,b){ native function Call();"
                             " return Call(a,b); }; Echo.Fail = function(){ native function Fail(); return Fail(); };"
                             "})();", new EchoHandler());
    }
};

TEST(ScriptEngine, NativeFunctionsOfAnExtension)
{
    CefTestClearRecords();
    CefRefPtr<ExtensionApp> app = new ExtensionApp();
    CefRefPtr<RecordingClient> client = new RecordingClient();
    CefSettings settings;
    settings.multi_threaded_message_loop = 1;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, app.get(), nullptr));
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(),
                                              "data:text/html,<script>var first = Echo.Call(1,2);</script>",
                                              CefBrowserSettings(), nullptr));
    ASSERT_TRUE(client->WaitForLoads(1));
    int id = client->Browser()->GetIdentifier();
    std::string result;
    EXPECT_TRUE(CefTestEvalInPage(id, "first", result));
    EXPECT_EQ("\"Call:2:global\"", result);
    EXPECT_FALSE(CefTestEvalInPage(id, "Echo.Fail()", result));
    EXPECT_NE(std::string::npos, result.find("refused")) << result;
    EXPECT_TRUE(CefTestEvalInPage(id, "try { Echo.Fail(); 'no' } catch (e) { 'caught' }", result));
    EXPECT_EQ("\"caught\"", result);
    // A page has no engine object, whose coroutines would run native functions off the page's stack.
    EXPECT_FALSE(CefTestEvalInPage(id, "Duktape.Thread.resume(new Duktape.Thread(function(){ return Echo.Call(1); }))",
                                   result));
    EXPECT_NE(std::string::npos, result.find("ReferenceError")) << result;

    client->Browser()->GetMainFrame()->LoadURL("data:text/html,<script>var second = Echo.Call();</script>");
    ASSERT_TRUE(client->WaitForLoads(2));
    EXPECT_TRUE(CefTestEvalInPage(id, "second + ':' + typeof first", result));
    EXPECT_EQ("\"Call:2:global:undefined\"", result);  // the wrapper passes both
    client->Browser()->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(client->WaitForClosed());
    CefShutdown();
    EXPECT_EQ(std::vector<std::string>(), CefTestViolations());
}

const char kThrowingObjects[] =
    "function Boom(){ throw new Error('boom'); }"
    "var getter = {b: 2}; Object.defineProperty(getter, 'a', {get: Boom});"
    "var frozen = Object.freeze({a: 1});"
    "var trap = new Proxy({}, {has: Boom, get: Boom, set: Boom, deleteProperty: Boom, ownKeys: Boom});"
    "var named = function(){}; Object.defineProperty(named, 'name', {get: Boom});"
    "var element = [1, 2]; Object.defineProperty(element, 0, {get: Boom});";

// A property access that raises in the engine fails alone: false, null or nothing, with the error as
// the value's exception, and the next access on the value works again.
TEST(ScriptEngine, FailedPropertyAccessIsAFailedResult)
{
    LayerSession session;
    ASSERT_TRUE(session.Open(std::string("data:text/html,<script>") + kThrowingObjects + "</script>"));
    int id = session.BrowserId();
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        CefRefPtr<CefV8Context> context = CefTestPageContext(id);
        ASSERT_TRUE(context && context->Enter());
        CefRefPtr<CefV8Value> global = context->GetGlobal();
        CefRefPtr<CefV8Value> getter = global->GetValue("getter");
        CefRefPtr<CefV8Value> frozen = global->GetValue("frozen");
        CefRefPtr<CefV8Value> trap = global->GetValue("trap");
        CefRefPtr<CefV8Value> element = global->GetValue("element");
        CefRefPtr<CefV8Value> two = CefV8Value::CreateInt(2);
        std::vector<CefString> keys;
        struct Case {
            const char* what;
            CefRefPtr<CefV8Value> value;
            bool failed;
        };
        const Case cases[] = {
            {"getter", getter, !getter->GetValue("a")},
            {"element", element, !element->GetValue(0)},
            {"frozen set", frozen, !frozen->SetValue("a", two, V8_PROPERTY_ATTRIBUTE_NONE)},
            {"frozen add", frozen, !frozen->SetValue("b", two, V8_PROPERTY_ATTRIBUTE_NONE)},
            {"frozen delete", frozen, !frozen->DeleteValue("a")},
            {"trap has", trap, !trap->HasValue("x")},
            {"trap has index", trap, !trap->HasValue(0)},
            {"trap get", trap, !trap->GetValue("x")},
            {"trap get index", trap, !trap->GetValue(0)},
            {"trap set", trap, !trap->SetValue("x", two, V8_PROPERTY_ATTRIBUTE_NONE)},
            {"trap set index", trap, !trap->SetValue(0, two)},
            {"trap delete", trap, !trap->DeleteValue("x")},
            {"trap keys", trap, !trap->GetKeys(keys)},
        };
        for (const Case& c : cases) {
            EXPECT_TRUE(c.failed) << c.what;
        }
        EXPECT_TRUE(keys.empty());
        ASSERT_TRUE(trap->HasException());
        EXPECT_EQ("Error: boom", trap->GetException()->GetMessage().ToString());
        ASSERT_TRUE(getter->HasException());
        EXPECT_EQ(2, getter->GetValue("b")->GetIntValue());
        EXPECT_FALSE(getter->HasException());
        EXPECT_EQ(2, element->GetValue(1)->GetIntValue());
        EXPECT_EQ(1, frozen->GetValue("a")->GetIntValue());
        EXPECT_EQ("", global->GetValue("named")->GetFunctionName().ToString());
        EXPECT_EQ(INT_MAX, Evaluate(context, "var long = []; long.length = 3e9; long")->GetArrayLength());
        context->Exit();
    }));
}

// Reads "a" from its argument and answers what came of it.
class ReadingHandler : public CefV8Handler {
public:
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString&) override
    {
        CefRefPtr<CefV8Value> value = arguments.at(0)->GetValue("a");
        retval = CefV8Value::CreateString(value ? "read"
                                                : "failed: " + arguments[0]->GetException()->GetMessage().ToString());
        return true;
    }
    IMPLEMENT_REFCOUNTING(ReadingHandler);
};

// An engine error inside a native function stays inside the failed access: the handler goes on and
// the context stack is as it was.
TEST(ScriptEngine, EngineErrorsInsideANativeFunctionReachOnlyTheFailedCall)
{
    LayerSession session;
    ASSERT_TRUE(session.Open(std::string("data:text/html,<script>") + kThrowingObjects + "</script>"));
    int id = session.BrowserId();
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        CefRefPtr<CefV8Context> context = CefTestPageContext(id);
        ASSERT_TRUE(context && context->Enter());
        context->GetGlobal()->SetValue("Read", CefV8Value::CreateFunction("Read", new ReadingHandler()),
                                       V8_PROPERTY_ATTRIBUTE_NONE);
        EXPECT_EQ("failed: Error: boom", Evaluate(context, "Read(getter)")->GetStringValue().ToString());
        EXPECT_EQ("failed: Error: boom", Evaluate(context, "Read(trap)")->GetStringValue().ToString());
        EXPECT_EQ("read", Evaluate(context, "Read(frozen)")->GetStringValue().ToString());
        EXPECT_TRUE(context->Exit());
        EXPECT_FALSE(CefV8Context::InContext());
    }));
}

TEST(ScriptEngine, OldContextsLeaveTheBrowserAndCallsOffThreadAreViolations)
{
    LayerSession session;
    ASSERT_TRUE(session.Open("data:text/html,<script>var page = 1;</script>"));
    int id = session.BrowserId();
    CefRefPtr<CefV8Context> first;
    CefRefPtr<CefV8Value> global;
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        first = CefTestPageContext(id);
        global = first->GetGlobal();
        EXPECT_TRUE(first->GetBrowser());
    }));
    ASSERT_TRUE(session.Navigate("data:text/html,<script>var page = 2;</script>"));
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        EXPECT_FALSE(first->GetBrowser());
        EXPECT_FALSE(first->IsSame(CefTestPageContext(id)));
        EXPECT_EQ(1, global->GetValue("page")->GetIntValue());
    }));
    std::string result;
    EXPECT_TRUE(CefTestEvalInPage(id, "page", result));
    EXPECT_EQ("2", result);

    EXPECT_FALSE(global->GetValue("page"));  // not on the renderer thread
    session.expectedViolations = {"CefV8Value::GetValue called off the renderer thread"};
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] {
        first = nullptr;
        global = nullptr;
    }));
}
}
