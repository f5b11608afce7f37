// What the layer reads of a page: its title, headings, paragraphs, list items, table rows, links
// and buttons in order, within bounds a hostile page cannot push; and scripts changing the title
// and the text of elements.
#include <gtest/gtest.h>
#include "PageSupport.h"
#include "cef_testing.h"

namespace {

using Lines = std::vector<std::string>;

TEST(PageReading, BlocksOfASamplePageInOrder)
{
    const std::string html =
        "<!DOCTYPE html><html><head><title>Netbar &amp; Co</title>"
        "<style>p { color: red }</style><script>var hidden = '<p>from script</p>';</script></head>"
        "<body><h1>Dashboard</h1><p>First   paragraph\n spans lines.</p>"
        "<p>&lt;b&gt; is &quot;bold&quot; &#65;&#x42; &#x4e2d; &bogus; &</p>"
        "<ul><li>one<li>two</ul>"
        "<table><tr><th>Name</th><th>State</th></tr><tr><td>Bar 1</td><td></td><td>online</td></tr></table>"
        "<p>See <a href='next.html'>the next page</a> now</p>"
        "<button onclick='go()'>Go</button><input type=button value=\"Stop\" onclick='stop()'>"
        "<input type=text value=typed><!-- <p>comment</p> --><noscript>enable scripts</noscript>"
        "<div>Loose text<br>second line<h3>Small</h3></div><pre>  kept\n  spaces</pre></body></html>";
    LayerSession session;
    ASSERT_TRUE(session.Open(DataPage(html)));
    const Lines expected = {
        "title: Netbar & Co",
        "heading: Dashboard",
        "paragraph: First paragraph spans lines.",
        std::string(u8"paragraph: <b> is \"bold\" AB \u4e2d &bogus; &"),
        "item: one",
        "item: two",
        "row: Name\tState",
        "row: Bar 1\t\tonline",
        "paragraph: See",
        "link: the next page",
        "paragraph: now",
        "button: Go",
        "button: Stop",
        "paragraph: Loose text\nsecond line",
        "heading: Small",
        "paragraph: kept\n  spaces",
    };
    EXPECT_EQ(expected, BlockLines(session.BrowserId()));
}

TEST(PageReading, HostilePagesStayWithinBounds)
{
    const size_t kBlockText = 8192, kTotalText = 524288, kBlocks = 4096, kElements = 65536;
    auto repeat = [](const std::string& part, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i)
            out += part;
        return out;
    };
    struct Case {
        const char* name;
        std::string html;
        size_t blocks;
        size_t firstTextSize;
    };
    const Case cases[] = {
        {"deep nesting keeps its text", repeat("<div><span>", 1000) + "deep", 1, 4},
        {"a huge text", "<p>" + std::string(3000000, 'x') + "</p>", 1, kBlockText},
        {"a huge attribute", "<a href='" + std::string(3000000, 'h') + "'></a>", 1, kBlockText},
        {"many blocks", repeat("<p>a</p>", 6000), kBlocks, 1},
        {"much text in all", repeat("<p>" + std::string(8000, 'w') + "</p>", 100), kTotalText / 8000 + 1, 8000},
        {"more tags than are read", "<p>early</p>" + repeat("<b>", kElements) + "<p>late</p>", 1, 5},
    };
    LayerSession session;
    ASSERT_TRUE(session.Open("about:blank"));
    for (const Case& c : cases) {
        ASSERT_TRUE(session.Navigate(DataPage(c.html))) << c.name;
        std::vector<CefTestPageBlock> blocks = CefTestPageBlocks(session.BrowserId());
        ASSERT_EQ(c.blocks, blocks.size()) << c.name;
        EXPECT_EQ(c.firstTextSize, blocks[0].text.size()) << c.name;
        size_t total = 0;
        for (const CefTestPageBlock& block : blocks) {
            EXPECT_LE(block.text.size(), kBlockText) << c.name;
            total += block.text.size();
        }
        EXPECT_LE(total, kTotalText) << c.name;
    }
}

TEST(PageReading, ScriptsChangeTheTitleAndTheTextOfElements)
{
    const std::string html =
        "<title>Start</title><h2 id='page'></h2><pre id='answer'>old</pre><p id='note'>kept</p><script>"
        "document.getElementById('page').textContent = 'Dashboard';"
        "document.getElementById('answer').innerText = 'a\\nb';"
        "document.title = 'Changed';"
        "console.log(document.getElementById('missing') === null, document.getElementById('page').textContent,"
        "            document.title);"
        "</script>";
    LayerSession session;
    ASSERT_TRUE(session.Open(DataPage(html)));
    const Lines expected = {"title: Changed", "heading: Dashboard", "paragraph: a\nb", "paragraph: kept"};
    EXPECT_EQ(expected, BlockLines(session.BrowserId()));
    EXPECT_TRUE(WaitForEvent("console: true Dashboard Changed"));
}
}
