// Clicks on a page's links and buttons: a link navigates by the road an address navigation takes
// (OnBeforeBrowse first, then the load), a "javascript:" link and a button's onclick run in the
// page, and a throwing onclick is a recorded script error that leaves the page working.
#include <gtest/gtest.h>
#include "PageSupport.h"
#include "cef_testing.h"

namespace {

TEST(PageClicks, JavascriptLinksAndButtonsRunInThePage)
{
    // The data: address is percent-decoded once, so the link keeps "%20" to decode itself.
    const std::string html =
        "<title>Clicks</title><script>var clicks = 0;</script>"
        "<a href=\"javascript:console.log('link%2520ran', 1 + 1)\">Run</a>"
        "<button onclick=\"clicks++; console.log('button ran', clicks); document.title = 'clicked'\">Go</button>"
        "<button onclick=\"throw new Error('boom')\">Bad</button>"
        "<input type=button value=After onclick=\"console.log('still alive', clicks)\">"
        "<button>Nothing</button><p>Plain</p>";
    LayerSession session;
    ASSERT_TRUE(session.Open(DataPage(html)));
    int id = session.BrowserId();
    ASSERT_EQ(7u, BlockLines(id).size());

    ASSERT_TRUE(CefTestClickBlock(id, 1));
    EXPECT_TRUE(WaitForEvent("console: link ran 2"));
    ASSERT_TRUE(CefTestClickBlock(id, 2));
    EXPECT_TRUE(WaitForEvent("console: button ran 1"));
    ASSERT_TRUE(CefTestClickBlock(id, 3));
    EXPECT_TRUE(WaitForEvent("script error: Error: boom"));
    ASSERT_TRUE(CefTestClickBlock(id, 0));
    ASSERT_TRUE(CefTestClickBlock(id, 5));
    ASSERT_TRUE(CefTestClickBlock(id, 6));
    ASSERT_TRUE(CefTestClickBlock(id, 4));
    EXPECT_TRUE(WaitForEvent("console: still alive 1"));
    EXPECT_EQ("title: clicked", BlockLines(id)[0]);
    EXPECT_FALSE(CefTestClickBlock(id, 7));
    EXPECT_EQ(1u, session.client->Loads().size());
}

TEST(PageClicks, LinksNavigateThroughOnBeforeBrowse)
{
    const std::string second = DataPage("<h1>Second</h1>");
    const std::string html = "<a href='" + second + "'>go</a><a href='data:text/html,cancelled'>stopped</a>"
                             "<a href='relative.html'>relative</a>";
    LayerSession session;
    CefRefPtr<BrowseRecordingClient> client = new BrowseRecordingClient("data:text/html,cancelled");
    session.client = client.get();
    ASSERT_TRUE(session.Open(DataPage(html)));
    int id = session.BrowserId();

    // A relative address has nothing to resolve against on a data: page: the click does nothing.
    // Clicks act in order, so the last navigation shows what the first two did.
    ASSERT_TRUE(CefTestClickBlock(id, 2));
    ASSERT_TRUE(CefTestClickBlock(id, 1));
    ASSERT_TRUE(CefTestClickBlock(id, 0));
    ASSERT_TRUE(client->WaitForLoads(2));
    EXPECT_EQ(std::vector<std::string>({"end 200", "end 200"}), client->Loads());
    const std::vector<std::string> asked = {DataPage(html), "data:text/html,cancelled", second};
    EXPECT_EQ(asked, client->Asked());
    EXPECT_EQ(second, client->Browser()->GetMainFrame()->GetURL().ToString());
    EXPECT_EQ(std::vector<std::string>({"heading: Second"}), BlockLines(id));
    EXPECT_TRUE(client->Browser()->CanGoBack());
}
}
