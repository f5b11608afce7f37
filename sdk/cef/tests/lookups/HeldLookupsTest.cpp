// Sub-frames whose host names are never resolved: the stand-in name server of
// held_lookups_test.py holds every query (this runs in namespaces of its own). Leaving or closing
// their page must hold nothing while their lookups hang, and their queued fetches must not start.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "LayerSupport.h"
#include "PageSupport.h"
#include "cef_testing.h"

namespace {

// The stand-in resolver gives up after 30 s: anything that waited for a lookup comes later.
const ULONGLONG kLookupStillHangsMs = 10000;
// Long enough for the lookup thread of a fetch that started to send its query.
const DWORD kQuerySettleMs = 2000;

std::string MarkerFolder()
{
    const char* folder = getenv("TARVO_LOOKUPS_DIR");
    return folder ? folder : "";
}

// The names the name server was asked for, as it noted them.
std::vector<std::string> AskedNames()
{
    std::vector<std::string> names;
    std::ifstream noted(MarkerFolder() + "\\queries.txt");
    for (std::string name; std::getline(noted, name);)
        names.push_back(name);
    return names;
}

// Each name once (a lookup may ask for its addresses of both kinds).
std::set<std::string> AskedNamesEndingIn(const std::string& suffix)
{
    std::set<std::string> names;
    for (const std::string& name : AskedNames()) {
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.insert(name);
    }
    return names;
}

bool WaitUntilAsked(const std::string& name)
{
    for (int waited = 0; waited < 20000; waited += 50) {
        for (const std::string& asked : AskedNames()) {
            if (asked == name)
                return true;
        }
        Sleep(50);
    }
    return false;
}

// As many sub-frames as a page may have, each on a host of its own under the domain.
std::string PageOfUnresolvedSubFrames(const std::string& domain)
{
    std::string html = "<title>frames</title>";
    for (int i = 0; i < 16; ++i)
        html += "<iframe src='http://frame" + std::to_string(i) + "." + domain + "/'></iframe>";
    return DataPage(html);
}

TEST(HeldLookups, APageLeftWhileItsSubFramesLookUpTheirHostsHoldsNothing)
{
    ASSERT_FALSE(MarkerFolder().empty()) << "run by held_lookups_test.py";
    const std::string next = DataPage("<title>next</title>");
    const struct {
        const char* domain;
        std::function<void(LayerSession&)> leave;
    } cases[] = {
        {"left.held.tarvo-test", [&](LayerSession& session) { EXPECT_TRUE(session.Navigate(next)); }},
        {"closed.held.tarvo-test", [&](LayerSession& session) {
             session.client->Browser()->GetHost()->CloseBrowser(true);
             EXPECT_TRUE(session.client->WaitForClosed());
         }},
    };
    for (const auto& page : cases) {
        SCOPED_TRACE(page.domain);
        LayerSession session;
        ASSERT_TRUE(session.Open(PageOfUnresolvedSubFrames(page.domain)));
        ASSERT_TRUE(WaitUntilAsked("frame0." + std::string(page.domain))) << "the first sub-frame's lookup";

        const ULONGLONG leftAt = GetTickCount64();
        page.leave(session);
        // Behind the sub-frames' fetches: they have all ended or been passed over.
        EXPECT_TRUE(CefTestRunOn(TID_IO, [] {}, 60000));
        EXPECT_LT(GetTickCount64() - leftAt, kLookupStillHangsMs) << "a cancelled fetch waited for its lookup";

        Sleep(kQuerySettleMs);
        EXPECT_EQ(std::set<std::string>{"frame0." + std::string(page.domain)}, AskedNamesEndingIn(page.domain))
            << "a queued sub-frame of the page left still looked its host up";
    }
}

}  // namespace
