// Run by tests/helpers/served_pages_gtest.py from an installation folder whose settings.ini names
// the stand-in HTTP peer's test CA, with the peer's addresses in TARVO_PEER_* variables: pages over
// https are verified against that CA, and what pages set as cookies comes back with later requests.
#include <gtest/gtest.h>
#include <windows.h>
#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include "LayerSupport.h"
#include "cef_cookie.h"
#include "cef_testing.h"

namespace {

std::string Base(const char* kind)
{
    const char* value = std::getenv(kind);
    return value ? value : "";
}

std::string Title(LayerSession& session)
{
    std::string title;
    EXPECT_TRUE(CefTestEvalInPage(session.BrowserId(), "document.title", title)) << title;
    return title;
}

// The cookies of a Cookie header shown as the page's title, in name order.
std::set<std::string> ShownCookies(LayerSession& session)
{
    std::string title = Title(session);
    std::set<std::string> cookies;
    std::string text = title.size() >= 2 ? title.substr(1, title.size() - 2) : title;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find("; ", start);
        cookies.insert(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return cookies;
}

class NamesVisitor : public CefCookieVisitor {
public:
    ~NamesVisitor() override { done.set_value(names); }
    bool Visit(const CefCookie& cookie, int, int, bool&) override
    {
        names.insert(cookie.name.ToString() + (cookie.httponly ? " (httponly)" : ""));
        return true;
    }
    std::set<std::string> names;
    std::promise<std::set<std::string>> done;
    IMPLEMENT_REFCOUNTING(NamesVisitor);
};

// The global manager's cookies for the address, with HttpOnly ones.
std::set<std::string> StoredNames(const std::string& url)
{
    CefRefPtr<NamesVisitor> visitor = new NamesVisitor();
    std::future<std::set<std::string>> names = visitor->done.get_future();
    CefRefPtr<CefCookieManager> global = CefCookieManager::GetGlobalManager(nullptr);
    EXPECT_TRUE(global && global->VisitUrlCookies(url, true, visitor.get()));
    visitor = nullptr;
    bool visited = names.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    return visited ? names.get() : std::set<std::string>{"timed out"};
}

class PagesServed : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Base("TARVO_PEER_HTTPS").empty())
            << "no address of the stand-in HTTP peer: run it through tests/helpers/served_pages_gtest.py";
    }
};

TEST_F(PagesServed, HttpsPagesAreVerifiedAgainstTheInstallationsCa)
{
    LayerSession session;
    ASSERT_TRUE(session.Open(Base("TARVO_PEER_HTTPS") + "/cookies/show"));
    EXPECT_EQ("\"none\"", Title(session));
    ASSERT_TRUE(session.Navigate(Base("TARVO_PEER_UNKNOWN_CA") + "/cookies/show"));
    ASSERT_TRUE(session.Navigate(Base("TARVO_PEER_WRONG_HOST") + "/cookies/show"));
    EXPECT_EQ((std::vector<std::string>{"end 200", "error -202", "error -202"}), session.client->Loads());
}

TEST_F(PagesServed, CookiesThePagesSetComeBackWithLaterRequests)
{
    LayerSession session;
    std::string http = Base("TARVO_PEER_HTTP"), https = Base("TARVO_PEER_HTTPS");
    ASSERT_TRUE(session.Open(http + "/cookies/set?c=plain%3D1&c=hidden%3D2%3B%20HttpOnly&c=other%3D3%3B%20Path%3D/x"));
    EXPECT_EQ((std::set<std::string>{"hidden (httponly)", "plain"}), StoredNames(http + "/cookies/show"));
    ASSERT_TRUE(session.Navigate(https + "/cookies/show"));
    EXPECT_EQ((std::set<std::string>{"hidden=2", "plain=1"}), ShownCookies(session))
        << "the host's cookies, on any port and scheme";

    ASSERT_TRUE(session.Navigate(http + "/cookies/set?c=plain%3D%3B%20Max-Age%3D0&c=hidden%3D4%3B%20HttpOnly"));
    ASSERT_TRUE(session.Navigate(http + "/cookies/show"));
    EXPECT_EQ(std::set<std::string>{"hidden=4"}, ShownCookies(session))
        << "an expired answer removes, a new value replaces";
    EXPECT_EQ(std::set<std::string>{"other"}, StoredNames(http + "/x/page"));
}
}
