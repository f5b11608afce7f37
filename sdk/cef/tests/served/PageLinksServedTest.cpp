// Links of a page served over HTTP resolve against the page's address (page_links_test.py serves
// files/links.html and files/other.html): each click asks OnBeforeBrowse with the resolved address,
// and an uncancelled one loads the page linked.
#include <gtest/gtest.h>
#include <cstdlib>
#include "../PageSupport.h"
#include "cef_testing.h"

namespace {

TEST(PageLinksServed, RelativeLinksResolveAgainstThePageAddress)
{
    const char* peer = getenv("TARVO_PEER_HTTP");
    ASSERT_TRUE(peer);
    const std::string base = peer;
    const std::string page = base + "/files/links.html";
    LayerSession session;
    CefRefPtr<BrowseRecordingClient> client = new BrowseRecordingClient("");
    session.client = client.get();
    ASSERT_TRUE(session.Open(page));
    ASSERT_EQ(std::vector<std::string>({"end 200"}), client->Loads());
    int id = session.BrowserId();
    const std::vector<std::string> expected = {
        base + "/files/other.html",
        base + "/files/sub/page.html",
        base + "/echo/up",
        base + "/hits/files/other.html",
        page + "?page=2",
        page + "#/Dashboard",
        "http://localhost:1/x",
        "https://example.invalid/abs",
    };
    ASSERT_EQ(expected.size() + 1, BlockLines(id).size());

    client->CancelFrom("http");
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(CefTestClickBlock(id, (int)i + 1));
    ASSERT_TRUE(client->WaitForAsked(expected.size() + 1));
    std::vector<std::string> asked = client->Asked();
    EXPECT_EQ(expected, std::vector<std::string>(asked.begin() + 1, asked.end()));

    client->CancelFrom("");
    ASSERT_TRUE(CefTestClickBlock(id, 1));
    ASSERT_TRUE(client->WaitForLoads(2));
    EXPECT_EQ(std::vector<std::string>({"title: Other", "heading: Other page"}), BlockLines(id));
    EXPECT_EQ(expected[0], client->Browser()->GetMainFrame()->GetURL().ToString());
}
}
