#include <gtest/gtest.h>

#include "WebNavigation.h"

using namespace DuiLib;

namespace {

TEST(MetaRefreshTest, ReadsDelayAndTargetLikeABrowser)
{
    struct Case {
        const char* body;
        bool found;
        int seconds;
        const char* target;
    } cases[] = {
        {R"(<meta http-equiv="refresh" content="1">)", true, 1, ""},
        {R"(<META HTTP-EQUIV="Refresh" CONTENT="0; URL=https://a.test/x?y=1&amp;z=2">)", true, 0, "https://a.test/x?y=1&z=2"},
        {R"(<meta content="3;url='/next'" http-equiv='refresh'>)", true, 3, "/next"},
        {R"(<meta http-equiv=refresh content=2>)", true, 2, ""},
        {R"(<meta charset="utf-8"><meta http-equiv="refresh" content="5, url=b.html">)", true, 5, "b.html"},
        {R"(<meta http-equiv="refresh" content="999999999">)", true, 86400, ""},
        {R"(<meta http-equiv="refresh" content="soon">)", false, 0, ""},
        {R"(<meta name="refresh" content="1">)", false, 0, ""},
        {R"(<meta http-equiv="refresh" content="1")", false, 0, ""},
        {"<p>no refresh</p>", false, 0, ""},
    };
    for (const Case& c : cases) {
        int seconds = 0;
        std::string target;
        EXPECT_EQ(c.found, FindMetaRefresh(c.body, seconds, target)) << c.body;
        if (c.found) {
            EXPECT_EQ(c.seconds, seconds) << c.body;
            EXPECT_EQ(c.target, target) << c.body;
        }
    }
}

TEST(ResolveAddressTest, MakesLinksAbsolute)
{
    const char* base = "https://a.test:8443/dir/page.do?x=1#f";
    struct Case {
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"https://b.test/y", "https://b.test/y"},
        {"//c.test/z", "https://c.test/z"},
        {"/root?q=2", "https://a.test:8443/root?q=2"},
        {"?q=3", "https://a.test:8443/dir/page.do?q=3"},
        {"#g", "https://a.test:8443/dir/page.do?x=1#g"},
        {"other.do", "https://a.test:8443/dir/other.do"},
        {"", base},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.resolved, ResolveAddress(base, c.reference)) << c.reference;
    EXPECT_EQ("https://a.test/p", ResolveAddress("https://a.test", "p"));
    EXPECT_EQ("https://a.test/p", ResolveAddress("https://a.test?x", "p"));
}

}  // namespace
