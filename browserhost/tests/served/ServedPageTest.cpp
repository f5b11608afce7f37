// A page fetched from a local server calls the bridge through the real scripts. The server and the
// address come from tests/bridge_page_test.py, which runs this program.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>
#include <cstdlib>
#include "BridgeSupport.h"

namespace {

TEST(ServedPage, CallsTheHostAndGetsItsAnswers)
{
    const char* base = getenv("TARVO_BRIDGE_PAGE_URL");
    ASSERT_NE(nullptr, base) << "run by tests/bridge_page_test.py, which serves the page";
    BridgeSession session;
    session.host.syncResult.vt = VT_BSTR;
    session.host.syncResult.bstrVal = SysAllocString(L"pong \x4e2d");
    ASSERT_TRUE(session.OpenPage(std::string(base) + "/bridge.html"));
    EXPECT_EQ(std::vector<int>{200}, session.client->LoadStatuses());
    ASSERT_TRUE(session.WaitForEval("answers.join('|')", "\"sync:pong \xe4\xb8\xad|posted:undefined|async:0\""))
        << session.Eval("answers.join('|')");
    std::string id = std::to_string(session.BrowserId());
    std::vector<std::string> calls = session.host.Calls();
    ASSERT_LE(2u, calls.size());
    EXPECT_EQ("sync " + id + " SendCPPTask [VT_BSTR GetInfo, VT_BSTR {\"k\":1}]", calls[0]);
    EXPECT_EQ("async " + id + " PostCPPTask [VT_I4 0, VT_EMPTY, VT_BSTR Work, VT_BSTR {\"n\":2}]", calls[1]);

    ASSERT_TRUE(session.Navigate(std::string(base) + "/missing.html"));
    EXPECT_EQ((std::vector<int>{200, 404}), session.client->LoadStatuses());
}
}
