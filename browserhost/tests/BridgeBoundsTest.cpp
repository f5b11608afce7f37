// What a page sends through the bridge is bounded: the values one call carries, and the calls that
// wait for their replies. What is cut or refused is logged, a burst in one line.
#include <gtest/gtest.h>
#include <algorithm>
#include "BridgeSupport.h"
#include "JsBridgeValues.h"
#include "cef_testing.h"

namespace {

size_t CountEvents(const std::string& prefix)
{
    std::vector<std::string> events = CefTestEvents();
    return std::count_if(events.begin(), events.end(),
                         [&](const std::string& event) { return event.compare(0, prefix.size(), prefix) == 0; });
}

const size_t kMessageCharacters = MessageBudget().charactersLeft;

}  // namespace

// The same string twice, or one string past the budget, would make a message of any size.
TEST(BridgeBounds, AStringPastTheBudgetOfItsMessageIsLeftOut)
{
    BridgeSession session;
    std::string fits = std::to_string(kMessageCharacters - 12);  // beside "FrameCommand"
    ASSERT_TRUE(session.OpenPage(PageWithScript(
        "var fits = new Array(" + fits + " + 1).join('x');"
        "DADariduDiro.MatrixCommunicateAsyn('FrameCommand', fits);"
        "DADariduDiro.MatrixCommunicateAsyn('FrameCommand', fits + 'x');"
        "ZAVorEvu.PostCPPTask(fits, fits);")));
    ASSERT_TRUE(session.host.WaitForCalls(4));  // the third call's reply runs its dummy callback
    std::vector<std::string> messages = session.MessagesToBrowser();
    ASSERT_EQ(3u, messages.size());
    const std::string fitting = "\"" + std::string(kMessageCharacters - 12, 'x') + "\"";
    EXPECT_TRUE(messages[0] == "MatrixCommunicateAsyn [-1,\"FrameCommand\"," + fitting + "]") << messages[0].size();
    EXPECT_EQ("MatrixCommunicateAsyn [-1,\"FrameCommand\"]", messages[1].substr(0, 100));
    EXPECT_TRUE(messages[2] == "PostCPPTask [0,null," + fitting + "]") << messages[2].size();
    EXPECT_EQ(1u, CountEvents("log: WARNING BridgeRefusalLog.cpp: page call cut"));
}

// Replies the layer refused to deliver would leave their callbacks waiting until the page goes.
TEST(BridgeBounds, CallsWaitingForRepliesAreBounded)
{
    const size_t kWaiting = CCEF3APP::kMaxPendingJsCallBacks;
    const size_t kBatch = 1000;  // the browser takes each batch before the next: the layer refuses none
    BridgeSession session;
    session.client->HoldPageCalls(true);
    ASSERT_TRUE(session.OpenPage(PageWithScript("")));
    const std::string batch =
        "for (var i = 0; i < " + std::to_string(kBatch) + "; ++i) ZAVorEvu.PostCPPTask('a', 'b', function(){}); 0";
    for (size_t made = 0; made < kWaiting + kBatch; made += kBatch) {
        ASSERT_EQ("0", session.Eval(batch));
        ASSERT_TRUE(session.client->WaitForHeldPageCalls(std::min(made + kBatch, kWaiting)));
    }
    ASSERT_TRUE(CefTestRunOn(TID_UI, [] {}));
    EXPECT_EQ(kWaiting, session.client->HeldPageCalls());
    EXPECT_EQ(1u, CountEvents("log: WARNING BridgeRefusalLog.cpp: page call with a callback refused"));
    // A reply makes room for one more.
    session.client->HandHeldPageCall(0);
    ASSERT_EQ("0", session.Eval("ZAVorEvu.PostCPPTask('a', 'b', function(){}); 0"));
    EXPECT_TRUE(session.client->WaitForHeldPageCalls(kWaiting + 1));
}
