// Run by tests/helpers/served_pages_gtest.py from an installation folder whose settings.ini names
// the stand-in HTTP peer's test CA, with the peer's addresses in TARVO_PEER_* variables. Every
// browser of the library has a request context of its own over the one profile folder: what one
// browser's pages set reaches the others through the folder's store.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <set>
#include "HostSessionSupport.h"
#include "cef_testing.h"

namespace {
typedef std::set<std::string> Cookies;

std::string Base(const char* kind)
{
    const char* value = std::getenv(kind);
    return value ? value : "";
}

std::wstring ProfileStore()
{
    wchar_t module[MAX_PATH];
    std::wstring path(module, GetModuleFileNameW(nullptr, module, MAX_PATH));
    size_t slash = path.find_last_of(L'\\');
    std::wstring name = path.substr(slash + 1);
    return path.substr(0, slash) + L"\\tmp\\" + name.substr(0, name.find_last_of(L'.')) + L"\\Cookies";
}

// A browser of the session with the events of its pages.
struct Browser {
    EventRecorder events;
    CefRefPtr<CCEF3Handler> client;

    bool WaitForLoads(size_t count)
    {
        return PumpUntil([&] { return events.Count("end 200") >= count; });
    }
    // The Cookie header the last page was asked with, as its title shows it.
    Cookies Shown()
    {
        std::string title;
        EXPECT_TRUE(CefTestEvalInPage(client->GetBrowserId(), "document.title", title)) << title;
        Cookies cookies;
        std::string text = title.size() >= 2 ? title.substr(1, title.size() - 2) : title;
        for (size_t start = 0;;) {
            size_t end = text.find("; ", start);
            cookies.insert(text.substr(start, end - start));
            if (end == std::string::npos)
                return cookies;
            start = end + 2;
        }
    }
};

class CookiesServed : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Base("TARVO_PEER_HTTPS").empty())
            << "no address of the stand-in HTTP peer: run it through tests/helpers/served_pages_gtest.py";
        DeleteFileW(ProfileStore().c_str());
        m_parent = CreateTestWindow();
    }
    void TearDown() override
    {
        if (m_parent)
            DestroyWindow(m_parent);
    }
    std::unique_ptr<Browser> Open(HostSession& session, const std::string& url)
    {
        std::unique_ptr<Browser> browser(new Browser());
        browser->client = session.Create(m_parent, RECT{0, 0, 400, 300}, url);
        browser->events.Listen(browser->client);
        EXPECT_TRUE(browser->WaitForLoads(1)) << url;
        return browser;
    }

    std::string http = Base("TARVO_PEER_HTTP");
    std::string https = Base("TARVO_PEER_HTTPS");
    HWND m_parent = nullptr;
};

TEST_F(CookiesServed, CookiesOfOneBrowserReachANewRequestContextAndTheNextRun)
{
    {
        HostSession session;
        std::unique_ptr<Browser> setter =
            Open(session, https + "/cookies/set?c=kept%3D1%3B%20Max-Age%3D3600&c=session%3D2");
        std::unique_ptr<Browser> reader = Open(session, http + "/cookies/show");
        EXPECT_EQ((Cookies{"kept=1", "session=2"}), reader->Shown());
    }
    // The closed browsers asked their parent to close: the next run gets a window of its own.
    DestroyWindow(m_parent);
    m_parent = CreateTestWindow();
    HostSession restarted;
    std::unique_ptr<Browser> reader = Open(restarted, http + "/cookies/show");
    EXPECT_EQ((Cookies{"kept=1", "session=2"}), reader->Shown()) << "session cookies are kept too";
}

TEST_F(CookiesServed, ReloadAndSyncCookieShowWhatAnotherBrowserStoredSince)
{
    HostSession session;
    std::unique_ptr<Browser> reader = Open(session, http + "/cookies/show");
    EXPECT_EQ(Cookies{"none"}, reader->Shown());
    std::unique_ptr<Browser> setter = Open(session, http + "/cookies/set?c=late%3D3");

    reader->client->Reload();
    ASSERT_TRUE(reader->WaitForLoads(2));
    EXPECT_EQ(Cookies{"late=3"}, reader->Shown());

    setter->client->NavigateTo(http + "/cookies/set?c=later%3D4");
    ASSERT_TRUE(setter->WaitForLoads(2));
    reader->client->SyncCookie();
    reader->client->NavigateTo(http + "/cookies/show");
    ASSERT_TRUE(reader->WaitForLoads(3));
    EXPECT_EQ((Cookies{"late=3", "later=4"}), reader->Shown());
}
}
