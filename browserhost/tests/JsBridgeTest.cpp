// Page calls through the real extension scripts on the engine to the library's browser client, the
// replies it gives, and the renderer half of replies and commands, observed through the recorded
// messages and the host's callbacks.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <oleauto.h>
#include "BridgeSupport.h"
#include "cef_testing.h"

namespace {

// One page call and the text recorded for it. The two are compared as whole strings, so the layout
// of the list matters along with its values.
struct MessageCase {
    const char* pageCode;
    const char* message;  // as the layer records it: name, then the list
};

TEST(JsBridge, PageCallsBecomeMessagesInTheBridgeLayout)
{
    // The rows share one page and one id counter, so their order matters. Waiting calls take 0 to
    // 5 in turn, a MatrixCommunicateAsyn without a function sends -1 and takes no id, and
    // MatrixPing sends an empty list. The null at position 1 is left unset and shows because a
    // later position is set. 3000000000 does not fit a 32-bit int and travels as a double. In the
    // last row neither the object nor the null is stored, which leaves the id alone.
    const MessageCase cases[] = {
        {"ZAVorEvu.PostCPPTask('a','b')", "PostCPPTask [0,null,\"a\",\"b\"]"},
        {"ZAVorEvu.PostCPPTask('a','b',function(){})", "PostCPPTask [1,null,\"a\",\"b\"]"},
        {"DADariduDiro.MatrixCommunicateAsyn('FrameCommand','{}')", "MatrixCommunicateAsyn [-1,\"FrameCommand\",\"{}\"]"},
        {"DADariduDiro.MatrixCommunicateAsyn(function(){},'x')", "MatrixCommunicateAsyn [2,null,\"x\"]"},
        {"DADariduDiro.MatrixPing()", "MatrixPing []"},
        {"ZAVorEvu.PostCPPTask([1,'s',[true]], 3000000000)", "PostCPPTask [3,null,[1,\"s\",[true]],3000000000.0]"},
        {"ZAVorEvu.PostCPPTask(-7, 2.5)", "PostCPPTask [4,null,-7,2.5]"},
        // Positions left unset at the end shorten the list.
        {"ZAVorEvu.PostCPPTask({a:1}, null)", "PostCPPTask [5]"},
    };
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    std::vector<std::string> expected;
    for (const MessageCase& c : cases) {
        // Page calls hand nothing back to the script; an answer arrives later as a message.
        EXPECT_EQ("undefined", session.Eval(c.pageCode)) << c.pageCode;
        expected.push_back(c.message);
    }
    ASSERT_TRUE(session.host.WaitForCalls(expected.size()));
    EXPECT_EQ(expected, session.MessagesToBrowser());
}

// Only a call that waits for an answer (a callback id of 0 or more) gets one: a message of its own
// name holding its id alone.
TEST(JsBridge, OnlyCallsThatWaitAreAnsweredWithTheirNameAndId)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript(
        "var answered = 0;"
        "DADariduDiro.MatrixCommunicateAsyn('FrameCommand','{}');"
        "DADariduDiro.MatrixPing();"
        "ZAVorEvu.PostCPPTask('a','b',function(){ answered++; });"
        "ZAVorEvu.PostCPPTask('c','d');")));
    // Both PostCPPTask calls are answered, but the second brought no function, so the page's
    // counter stops at 1.
    ASSERT_TRUE(session.WaitForEval("answered", "1"));
    // Four async entries plus a before and an after for each of the two answers make 8.
    ASSERT_TRUE(session.host.WaitForCalls(8));  // four calls, two answers run their callbacks
    std::vector<std::string> expected = {"PostCPPTask [0]", "PostCPPTask [1]"};
    EXPECT_EQ(expected, session.MessagesToRenderer());
}

TEST(JsBridge, HostReceivesTheCallbackIdFirstAsVariants)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("ZAVorEvu.PostCPPTask('req','{\"k\":1}');"
                                                "DADariduDiro.MatrixCommunicateAsyn('FrameCommand',4294967295);")));
    // Two async entries and the before and after of the one reply make 4.
    ASSERT_TRUE(session.host.WaitForCalls(4));  // the reply to the first runs its dummy callback
    int id = session.BrowserId();
    // 4294967295 crosses the message list as a double and reaches the host as VT_R8, while a
    // synchronous call hands over such a number as VT_UI4.
    std::vector<std::string> expected = {
        "async " + std::to_string(id) + " PostCPPTask [VT_I4 0, VT_EMPTY, VT_BSTR req, VT_BSTR {\"k\":1}]",
        "async " + std::to_string(id) + " MatrixCommunicateAsyn [VT_I4 -1, VT_BSTR FrameCommand, VT_R8 4294967295]",
    };
    std::vector<std::string> asyncCalls;
    // The reply's before and after entries may fall between the two async ones, so the async
    // entries are picked out and compared by themselves.
    for (const std::string& call : session.host.Calls()) {
        if (call.compare(0, 6, "async ") == 0)
            asyncCalls.push_back(call);
    }
    EXPECT_EQ(expected, asyncCalls);
}

TEST(JsBridge, RepliesRunEachCallbackOnceInWhateverOrderTheyCome)
{
    BridgeSession session;
    // Holding has to start before the page opens, because its inline script makes the calls while
    // it loads.
    session.client->HoldPageCalls(true);
    ASSERT_TRUE(session.OpenPage(PageWithScript(
        "var log = [];"
        "ZAVorEvu.PostCPPTask('first','', function first(){ log.push('first:' + arguments.length); });"
        "ZAVorEvu.PostCPPTask('second','', function second(){ log.push('second'); });")));
    ASSERT_TRUE(session.client->WaitForHeldPageCalls(2));
    // Held calls are numbered in order of arrival, so this answers the second call while the first
    // still waits.
    session.client->HandHeldPageCall(1);
    ASSERT_TRUE(session.WaitForEval("log.join()", "\"second\""));
    session.client->HandHeldPageCall(0);
    // The 0 is arguments.length: the reply passes nothing to the page's function.
    ASSERT_TRUE(session.WaitForEval("log.join()", "\"second,first:0\""));
    session.client->HandHeldPageCall(1);  // a second reply with the same id runs nothing
    session.client->HandHeldPageCall(0);
    EXPECT_TRUE(session.WaitForEval("typeof ZAVorEvu", "\"object\""));  // the renderer has caught up
    EXPECT_EQ("\"second,first:0\"", session.Eval("log.join()"));
}

TEST(JsBridge, IdsAreSharedByAllExtensionsOfTheRenderer)
{
    BridgeSession session;
    // The two calls go through different extension objects. Separate counters would give both of
    // them id 0, while the shared one gives 0 and then 1.
    ASSERT_TRUE(session.OpenPage(PageWithScript("DADariduDiro.MatrixCommunicateAsyn(function(){},'a');"
                                                "ZAVorEvu.PostCPPTask('b','c',function(){});")));
    ASSERT_TRUE(session.host.WaitForCalls(2));
    std::vector<std::string> expected = {"MatrixCommunicateAsyn [0,null,\"a\"]", "PostCPPTask [1,null,\"b\",\"c\"]"};
    EXPECT_EQ(expected, session.MessagesToBrowser());
}

TEST(JsBridge, ReplyAfterNavigationRunsNothing)
{
    BridgeSession session;
    // The call must still be unanswered when the page is left, or its callback would run before
    // the navigation.
    session.client->HoldPageCalls(true);
    ASSERT_TRUE(session.OpenPage(PageWithScript("ZAVorEvu.PostCPPTask('a','b',function late(){ console.log('ran'); });")));
    ASSERT_TRUE(session.client->WaitForHeldPageCalls(1));
    ASSERT_TRUE(session.Navigate(PageWithScript("var second = 1;")));
    // The call is answered twice after its page has gone, and neither reply may find a callback to
    // run.
    session.client->HandHeldPageCall(0);
    session.client->HandHeldPageCall(0);
    // Seeing the new page's variable shows that the renderer still works on the page that replaced
    // the caller.
    EXPECT_TRUE(session.WaitForEval("second", "1"));
    // The host records a before entry when a callback is about to run. Finding none rules out the
    // dummy callback as well as the page's own, which the console check below could not do for the
    // dummy.
    for (const std::string& call : session.host.Calls())
        EXPECT_EQ(std::string::npos, call.find("before")) << call;
    for (const std::string& event : CefTestEvents())
        EXPECT_NE("console: ran", event);
}

// Live page heaps as the renderer counts them, waited for up to 10 s.
bool RendererHeapsReach(int expected)
{
    // 200 tries with 50 ms between them make up the 10 s, not counting the time the renderer takes
    // to run the count.
    for (int i = 0; i < 200; ++i) {
        int heaps = -1;
        // The count is taken on the renderer thread. A run that fails there counts as one more
        // try, not as a result.
        if (CefTestRunOn(TID_RENDERER, [&] { heaps = CefTestLivePageHeaps(); }) && heaps == expected)
            return true;
        Sleep(50);
    }
    return false;
}

TEST(JsBridge, UnansweredCallbacksGoWithTheirPage)
{
    // Heaps are compared with this starting count, not with zero, so pages of earlier tests in the
    // same process do not matter.
    int heapsBefore = CefTestLivePageHeaps();
    // Declared outside the block so that the reference count can be read once the session has been
    // destroyed.
    CefRefPtr<CCEF3APP> app;
    {
        BridgeSession session;
        session.client->HoldPageCalls(true);
        ASSERT_TRUE(session.OpenPage(PageWithScript("ZAVorEvu.PostCPPTask('a','b',function(){});")));
        ASSERT_TRUE(session.client->WaitForHeldPageCalls(1));
        ASSERT_TRUE(session.Navigate(PageWithScript("ZAVorEvu.PostCPPTask('c','d',function(){});")));
        // The second held call proves that the new page's script has run, so its heap exists
        // before the count is taken.
        ASSERT_TRUE(session.client->WaitForHeldPageCalls(2));
        int heaps = 0;
        ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [&] { heaps = CefTestLivePageHeaps(); }));
        EXPECT_EQ(heapsBefore + 1, heaps);  // the first page's heap went with its context
        app = session.app;
        // Closing the browser lets go of the second page; the renderer does so after the close.
        session.client->GetBrowser()->GetHost()->CloseBrowser(true);
        ASSERT_TRUE(session.client->WaitForClosed());
        EXPECT_TRUE(RendererHeapsReach(heapsBefore));
    }
    // The test's own reference is the last one. An unanswered callback that still kept the app
    // would show here as another.
    EXPECT_TRUE(app->HasOneRef());
}

// Getters and Proxy traps that throw while the bridge reads page values fail only that read.
TEST(JsBridge, ThrowingGettersAndTrapsFailOnlyTheirRead)
{
    BridgeSession session;
    // Three reads are made to throw: element 0 of an array, the name of a callback, and any lookup
    // on the bridge global RUZidivuVed, which the page replaces with a Proxy. Each call below must
    // still go out.
    ASSERT_TRUE(session.OpenPage(PageWithScript(
        "var ran = [];"
        "function Boom(){ throw new Error('boom'); }"
        "var element = [1, 2]; Object.defineProperty(element, 0, {get: Boom});"
        "var named = function(){ ran.push('named'); }; Object.defineProperty(named, 'name', {get: Boom});"
        "RUZidivuVed = new Proxy({}, {has: Boom, get: Boom});")));
    EXPECT_EQ("undefined", session.Eval("ZAVorEvu.PostCPPTask(element, 'x', named)"));
    EXPECT_EQ("undefined", session.Eval("DADariduDiro.MatrixCommunicateAsyn('a', 'b')"));
    ASSERT_TRUE(session.WaitForEval("ran.join()", "\"named\""));
    // The element that threw arrives as null and its neighbour 2 is kept. The second call takes no
    // function and still carries -1.
    std::vector<std::string> messages = {"PostCPPTask [0,null,[null,2],\"x\"]",
                                         "MatrixCommunicateAsyn [-1,\"a\",\"b\"]"};
    EXPECT_EQ(messages, session.MessagesToBrowser());
    // The entry ends with the function's name. Reading that name threw, so nothing follows the
    // last space, yet the callback itself ran.
    std::string before = "before " + std::to_string(session.BrowserId()) + " PostCPPTask ";
    std::vector<std::string> calls = session.host.Calls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), before));
}

TEST(JsBridge, DummyCallbackRunsForAReplyWithoutPageCallback)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("ZAVorEvu.PostCPPTask('a','b');")));
    // The call itself, then the before and after of the dummy callback.
    ASSERT_TRUE(session.host.WaitForCalls(3));
    int id = session.BrowserId();
    // The dummy has no name and returns nothing, hence the two spaces before VT_EMPTY where a name
    // would stand.
    std::vector<std::string> expected = {
        "async " + std::to_string(id) + " PostCPPTask [VT_I4 0, VT_EMPTY, VT_BSTR a, VT_BSTR b]",
        "before " + std::to_string(id) + " PostCPPTask ",
        "after " + std::to_string(id) + " PostCPPTask  VT_EMPTY",
    };
    EXPECT_EQ(expected, session.host.Calls());
}

TEST(JsBridge, SynchronousCallsAnswerWithTheHostResult)
{
    struct SyncCase {
        VARTYPE type;
        long value;
        const char* page;  // what the page sees, as JSON with its type
    };
    // VT_UINT reads the bits of -1 as unsigned, giving 4294967295, and any non-zero VT_BOOL is
    // true, not just VARIANT_TRUE. VT_UI4 and VT_DATE have no conversion in this direction and
    // reach the page as undefined, although arguments can travel to the host as VT_UI4.
    const SyncCase cases[] = {
        {VT_I4, -5, "\"number:-5\""},
        {VT_UINT, -1, "\"number:4294967295\""},
        {VT_BOOL, 1, "\"boolean:true\""},
        {VT_UI4, 7, "\"undefined:undefined\""},
        {VT_DATE, 7, "\"undefined:undefined\""},
        {VT_EMPTY, 0, "\"undefined:undefined\""},
    };
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    for (const SyncCase& c : cases) {
        // Cleared before the type is changed, since VariantClear decides by the type what there is
        // to free.
        VariantClear(&session.host.syncResult);
        session.host.syncResult.vt = c.type;
        session.host.syncResult.lVal = c.value;
        // A date is an 8-byte double, of which lVal fills just the lower half.
        if (c.type == VT_DATE)
            session.host.syncResult.date = 7.0;
        EXPECT_EQ(c.page, session.Eval("var r = ZAVorEvu.SendCPPTask('q', 3000000000); typeof r + ':' + r"))
            << DescribeVariant(session.host.syncResult);
    }
    VariantClear(&session.host.syncResult);
    session.host.syncResult.vt = VT_BSTR;
    session.host.syncResult.bstrVal = SysAllocString(L"{\"message\":\"cef3test\"}\n");
    // The host's text comes back as a plain string with its line break and is not parsed. The
    // doubled escapes come from Eval, which writes results as JSON.
    EXPECT_EQ("\"{\\\"message\\\":\\\"cef3test\\\"}\\n\"", session.Eval("RUZidivuVed.MatrixCommunicateSync('x','{}')"));
    std::string sync = "sync " + std::to_string(session.BrowserId());
    std::vector<std::string> calls = session.host.Calls();
    // Six rows and the MatrixCommunicateSync call make 7, which puts the latter at index 6. The
    // argument lists start with the page's first value, as a synchronous call carries no callback
    // id.
    ASSERT_EQ(7u, calls.size());
    EXPECT_EQ(sync + " SendCPPTask [VT_BSTR q, VT_UI4 3000000000]", calls[0]);
    EXPECT_EQ(sync + " MatrixCommunicateSync [VT_BSTR x, VT_BSTR {}]", calls[6]);
}

TEST(JsBridge, SynchronousCallWithoutHostIsUndefined)
{
    BridgeSession session(false);
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    // The call has to return undefined rather than throw, because an exception would end the
    // evaluation with an error instead of a type name.
    EXPECT_EQ("\"undefined\"", session.Eval("typeof ZAVorEvu.SendCPPTask('a','b')"));
}

TEST(JsBridge, CommandsCallThePageGlobalWithConvertedArguments)
{
    BridgeSession session;
    // The function notes the type and value of what it receives and returns 42, so arguments and
    // result can both be checked.
    ASSERT_TRUE(session.OpenPage(PageWithScript(
        "var seen = null;"
        "function JsHandleCallback(){ seen = Array.prototype.map.call(arguments, function(a){"
        "  return typeof a + ':' + a; }).join('|'); return 42; }")));
    VARIANT extra;
    VariantInit(&extra);
    extra.vt = VT_BSTR;
    extra.bstrVal = SysAllocString(L"extra");
    // push_back copies the VARIANT's pointer, not its text, so clearing extra here would free the
    // string the host still holds.
    session.host.extraArgs.push_back(extra);

    CefRefPtr<CefProcessMessage> command = CefProcessMessage::Create("JsHandleCallback");
    CefRefPtr<CefListValue> list = command->GetArgumentList();
    // Position 0 is the callback id. With -1 the message's name picks a page global, and the
    // arguments start at position 1.
    list->SetInt(0, -1);
    list->SetInt(1, 5);
    list->SetBool(2, true);
    list->SetString(3, "text");
    list->SetNull(4);
    // A second -1 further back is an ordinary argument and must reach the page as a number.
    list->SetInt(5, -1);
    ASSERT_TRUE(session.client->GetBrowser()->SendProcessMessage(PID_RENDERER, command));
    ASSERT_TRUE(session.WaitForEval("seen", "\"number:5|boolean:true|string:text|object:null|number:-1|string:extra\""));

    // Two commands that must call nothing: one names no global at all, the other names seen, which
    // holds a string by now.
    CefRefPtr<CefProcessMessage> missing = CefProcessMessage::Create("NoSuchFunction");
    missing->GetArgumentList()->SetInt(0, -1);
    session.client->GetBrowser()->SendProcessMessage(PID_RENDERER, missing);
    CefRefPtr<CefProcessMessage> notFunction = CefProcessMessage::Create("seen");
    notFunction->GetArgumentList()->SetInt(0, -1);
    session.client->GetBrowser()->SendProcessMessage(PID_RENDERER, notFunction);
    ASSERT_TRUE(session.host.WaitForCalls(2));
    // A round trip through the renderer after both commands, so that a wrong call would already be
    // in the host's list when it is compared.
    EXPECT_TRUE(session.WaitForEval("1", "1"));
    int id = session.BrowserId();
    std::vector<std::string> expected = {
        "before " + std::to_string(id) + " JsHandleCallback JsHandleCallback",
        "after " + std::to_string(id) + " JsHandleCallback JsHandleCallback VT_I4 42",
    };
    EXPECT_EQ(expected, session.host.Calls());
}
}
