// Code the host sends a page, answers to its calls and scripts run from C++, runs only in that page,
// while it is the page shown and may still run code.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>
#include <functional>
#include "BridgeSupport.h"
#include "cef_testing.h"

namespace {

const DWORD kBudgetMs = 5000;  // the layer's budget for one run of a page's code

// As the console answers a page call: the text to the page's JsHandleCallback.
void Answer(BridgeSession& session, const std::string& text)
{
    std::vector<VARIANT> args(1);
    VariantInit(&args[0]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(CefString(text).c_str());
    EXPECT_TRUE(session.client->SendJSCommand("JsHandleCallback", args));
    VariantClear(&args[0]);
}

void RunFromCpp(BridgeSession& session, const std::string& text)
{
    session.client->GetBrowser()->GetMainFrame()->ExecuteJavaScript("JsHandleCallback('" + text + "')", "", 0);
}

const struct {
    const char* how;
    std::function<void(BridgeSession&, const std::string&)> send;
} kRoads[] = {
    {"answers to its calls", Answer},
    {"scripts run from C++", RunFromCpp},
};

const char kEndlessCallback[] = "function JsHandleCallback(text) { console.log('ran ' + text); for (;;) {} }";

}  // namespace

// The page left spins in an answer with three more queued behind it. The answer under way ends when
// the next page's document arrives, the queued ones run nowhere, and the next page is built at once
// rather than one budget per queued answer later.
TEST(PageBoundCode, CodeQueuedForAPageLeftRunsNowhereAndHoldsNoNextPage)
{
    for (const auto& road : kRoads) {
        SCOPED_TRACE(road.how);
        BridgeSession session;
        ASSERT_TRUE(session.OpenPage(PageWithScript(kEndlessCallback)));
        for (int i = 0; i < 4; ++i)
            road.send(session, std::to_string(i));
        ASSERT_TRUE(WaitForRecordedEvent("console: ran 0"));
        ULONGLONG begun = GetTickCount64();
        ASSERT_TRUE(session.Navigate(PageWithScript("function JsHandleCallback(text) { console.log('next ' + text); }")));
        EXPECT_LT(GetTickCount64() - begun, kBudgetMs / 2) << "the next page waited for the page left";
        // Sent after the others, so handled after them: by then they have all met the next page.
        road.send(session, "after");
        ASSERT_TRUE(WaitForRecordedEvent("console: next after"));
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(WasRecorded("console: next " + std::to_string(i))) << "meant for the page left";
            if (i > 0) {
                EXPECT_FALSE(WasRecorded("console: ran " + std::to_string(i))) << "ran in the page left";
            }
        }
    }
}

// A page whose run overran its budget runs nothing more: what was queued behind that run and what
// comes later is refused at once.
TEST(PageBoundCode, APageThatOverranItsBudgetRunsNothingMore)
{
    BridgeSession session;
    ASSERT_TRUE(session.OpenPage(PageWithScript(kEndlessCallback)));
    Answer(session, "first");
    RunFromCpp(session, "second");
    Answer(session, "third");
    // One budget for the first; were the page not stopped, each of the others would take one more.
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [] {}, 2 * kBudgetMs)) << "the renderer is still held";
    EXPECT_TRUE(WasRecorded("console: ran first"));
    for (const auto& road : kRoads)
        road.send(session, "later");
    ASSERT_TRUE(CefTestRunOn(TID_RENDERER, [] {}));
    for (const char* text : {"second", "third", "later"})
        EXPECT_FALSE(WasRecorded(std::string("console: ran ") + text)) << text;
    EXPECT_EQ("error: Error: the page runs no more scripts", session.Eval("1"));
}
