// Cookie managers: which cookies a request carries, what may be set for an address, the store in a
// folder that a later manager reads back, and callbacks and visits that run later on TID_IO.
#include <gtest/gtest.h>
#include <windows.h>
#include <chrono>
#include <future>
#include <memory>
#include "LayerSupport.h"
#include "cef_cookie.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {
const auto kWait = std::chrono::seconds(10);

// What a callback or visitor saw, shared with the test thread.
struct Outcome {
    // Can be fulfilled only once, as a second set_value throws, so each request needs an Outcome
    // of its own.
    std::promise<int> done;
    std::vector<std::string> cookies;  // "name=value"
    bool allOnIo = true;
};

// One class answers all three kinds of request, and each overload turns its result into one int: 1
// for plain completion, 1 or 0 for success or failure, the count for deletions.
class CompletionProbe : public CefCompletionCallback, public CefSetCookieCallback, public CefDeleteCookiesCallback {
public:
    explicit CompletionProbe(std::shared_ptr<Outcome> outcome) : m_outcome(outcome) {}
    void OnComplete() override { Finish(1); }
    void OnComplete(bool success) override { Finish(success ? 1 : 0); }
    void OnComplete(int numDeleted) override { Finish(numDeleted); }

private:
    void Finish(int value)
    {
        // Written before the promise is set: the test thread reads it once the future is ready,
        // and set_value is what makes the earlier write visible there.
        m_outcome->allOnIo = CefCurrentlyOn(TID_IO);
        m_outcome->done.set_value(value);
    }
    std::shared_ptr<Outcome> m_outcome;
    IMPLEMENT_REFCOUNTING(CompletionProbe);
};

// Its end (the manager lets go of it, the caller's reference gone too) completes the outcome.
class CollectingVisitor : public CefCookieVisitor {
public:
    CollectingVisitor(std::shared_ptr<Outcome> outcome, bool deleteEach)
        : m_outcome(outcome), m_deleteEach(deleteEach)
    {
    }
    // A visit that matches nothing makes no call to Visit, so the end is reported from here, with
    // the number of cookies seen, 0 included.
    ~CollectingVisitor() override { m_outcome->done.set_value((int)m_outcome->cookies.size()); }
    bool Visit(const CefCookie& cookie, int, int, bool& deleteCookie) override
    {
        m_outcome->allOnIo = m_outcome->allOnIo && CefCurrentlyOn(TID_IO);
        m_outcome->cookies.push_back(cookie.name.ToString() + "=" + cookie.value.ToString());
        deleteCookie = m_deleteEach;
        return true;
    }

private:
    std::shared_ptr<Outcome> m_outcome;
    bool m_deleteEach;
    IMPLEMENT_REFCOUNTING(CollectingVisitor);
};

// Waits at most kWait and gives -1 when no result came, a value no count or success flag takes.
// get_future works once per promise, so an outcome can be awaited only once.
int Await(std::shared_ptr<Outcome> outcome)
{
    std::future<int> result = outcome->done.get_future();
    return result.wait_for(kWait) == std::future_status::ready ? result.get() : -1;
}

CefCookie Cookie(const std::string& name, const std::string& value)
{
    CefCookie cookie;
    cookie.name = name;
    cookie.value = value;
    return cookie;
}

// A negative offset gives a time already past; the request test uses -60 for an expired cookie.
CefCookie Expiring(CefCookie cookie, time_t secondsFromNow)
{
    cookie.has_expires = true;
    cookie.expires.SetTimeT(time(nullptr) + secondsFromNow);
    return cookie;
}

// True only when the manager took the request, the callback reported success and it ran on TID_IO.
// A refused call returns at once, without waiting for a callback.
bool Set(CefRefPtr<CefCookieManager> manager, const std::string& url, const CefCookie& cookie)
{
    auto outcome = std::make_shared<Outcome>();
    if (!manager->SetCookie(url, cookie, new CompletionProbe(outcome)))
        return false;
    return Await(outcome) == 1 && outcome->allOnIo;
}

std::vector<std::string> Visit(CefRefPtr<CefCookieManager> manager, const std::string& url,
                               bool includeHttpOnly = false, bool deleteEach = false)
{
    auto outcome = std::make_shared<Outcome>();
    CefRefPtr<CefCookieVisitor> visitor = new CollectingVisitor(outcome, deleteEach);
    bool started = url.empty() ? manager->VisitAllCookies(visitor) : manager->VisitUrlCookies(url, includeHttpOnly, visitor);
    // Drops the test's own reference so that the visitor can end with the manager's. Were it kept,
    // the destructor would not run and Await would give -1 after ten seconds.
    visitor = nullptr;
    EXPECT_TRUE(started) << url;
    EXPECT_NE(-1, Await(outcome)) << url;
    EXPECT_TRUE(outcome->allOnIo);
    return outcome->cookies;
}

bool Flush(CefRefPtr<CefCookieManager> manager)
{
    auto outcome = std::make_shared<Outcome>();
    return manager->FlushStore(new CompletionProbe(outcome)) && Await(outcome) == 1;
}

// Names a folder under cookie-stores beside the test program, C:\t\cookie-stores\merge for
// C:\t\tests.exe, and deletes the Cookies file an earlier run left. A failed deletion is ignored,
// since a first run has nothing to delete.
std::wstring FreshFolder(const std::wstring& name)
{
    wchar_t module[MAX_PATH];
    std::wstring path(module, GetModuleFileNameW(nullptr, module, MAX_PATH));
    std::wstring folder = path.substr(0, path.find_last_of(L'\\')) + L"\\cookie-stores\\" + name;
    DeleteFileW((folder + L"\\Cookies").c_str());
    return folder;
}

typedef std::vector<std::string> Names;

TEST(CookieManager, StoreKeepsPersistentCookiesAndSessionCookiesWhenAsked)
{
    LayerSession session;
    for (bool persistSession : {true, false}) {
        std::wstring folder = FreshFolder(persistSession ? L"with-session" : L"without-session");
        CefRefPtr<CefCookieManager> first = CefCookieManager::CreateManager(folder, persistSession, nullptr);
        ASSERT_TRUE(first);
        ASSERT_TRUE(Set(first, "http://a.test/", Expiring(Cookie("kept", "1"), 3600)));
        ASSERT_TRUE(Set(first, "http://a.test/", Cookie("session", "2")));
        CefRefPtr<CefCookieManager> early = CefCookieManager::CreateManager(folder, persistSession, nullptr);
        EXPECT_EQ(Names(), Visit(early, "http://a.test/")) << "nothing is written before a flush";
        ASSERT_TRUE(Flush(first));

        CefRefPtr<CefCookieManager> later = CefCookieManager::CreateManager(folder, persistSession, nullptr);
        // The cookie without an expiry is a session cookie, kept in the folder only with
        // persistSession; the one expiring in an hour is kept both times.
        Names expected = persistSession ? Names{"kept=1", "session=2"} : Names{"kept=1"};
        EXPECT_EQ(expected, Visit(later, "http://a.test/")) << persistSession;
    }
}

TEST(CookieManager, ChangesAreWrittenWhenTheManagerGoesAndMergeWithOtherManagersChanges)
{
    LayerSession session;
    std::wstring folder = FreshFolder(L"merge");
    CefRefPtr<CefCookieManager> one = CefCookieManager::CreateManager(folder, true, nullptr);
    CefRefPtr<CefCookieManager> two = CefCookieManager::CreateManager(folder, true, nullptr);
    ASSERT_TRUE(Set(one, "http://a.test/", Cookie("one", "1")));
    ASSERT_TRUE(Set(two, "http://a.test/", Cookie("two", "2")));
    ASSERT_TRUE(Flush(one));
    // The order matters: one has already flushed its cookie when two writes, so finding both
    // afterwards shows that the later write kept what was stored.
    two = nullptr;  // written as it goes
    one = nullptr;
    CefRefPtr<CefCookieManager> reader = CefCookieManager::CreateManager(folder, true, nullptr);
    EXPECT_EQ((Names{"one=1", "two=2"}), Visit(reader, ""));
}

TEST(CookieManager, RequestsCarryTheCookiesOfTheirHostPathAndScheme)
{
    LayerSession session;
    CefRefPtr<CefCookieManager> manager = CefCookieManager::CreateManager(L"", false, nullptr);
    CefCookie domain = Cookie("domain", "d");
    domain.domain = "a.test";
    CefCookie shop = Cookie("shop", "s");
    shop.path = "/shop";
    CefCookie secure = Cookie("secure", "x");
    secure.secure = true;
    CefCookie httpOnly = Cookie("httponly", "h");
    httpOnly.httponly = true;
    // Set from an address under /shop without a path, yet expected below for /shopping and / too:
    // such a cookie applies to the whole host.
    ASSERT_TRUE(Set(manager, "https://www.a.test/shop/cart", Cookie("host", "h")));
    ASSERT_TRUE(Set(manager, "https://www.a.test/", domain));
    ASSERT_TRUE(Set(manager, "https://www.a.test/", shop));
    ASSERT_TRUE(Set(manager, "https://www.a.test/", secure));
    ASSERT_TRUE(Set(manager, "https://www.a.test/", httpOnly));
    // Setting a cookie already past its expiry succeeds, but no case below expects to see it.
    ASSERT_TRUE(Set(manager, "https://www.a.test/", Expiring(Cookie("expired", "e"), -60)));

    struct Case {
        const char* url;
        bool includeHttpOnly;
        Names expected;
    } cases[] = {
        {"https://www.a.test/shop/cart?q=1", false, {"shop=s", "host=h", "domain=d", "secure=x"}},
        {"http://www.a.test/shopping", false, {"host=h", "domain=d"}},
        {"http://www.a.test:8080/", true, {"host=h", "domain=d", "httponly=h"}},
        {"http://a.test/shop", false, {"domain=d"}},
        {"http://deep.www.a.test/", false, {"domain=d"}},
        {"http://other.test/", true, {}},
        {"http://notA.test/", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Visit(manager, c.url, c.includeHttpOnly)) << c.url;
}

TEST(CookieManager, CookiesThatDoNotBelongToTheAddressAreRefused)
{
    LayerSession session;
    CefRefPtr<CefCookieManager> manager = CefCookieManager::CreateManager(L"", false, nullptr);
    CefCookie foreign = Cookie("f", "1");
    foreign.domain = "b.test";
    CefCookie parentOfIp = Cookie("p", "1");
    parentOfIp.domain = "0.0.1";
    // Among the reasons for refusal here are another site's domain, part of an IP address as the
    // domain, an ftp address, a semicolon in a name and a line break in a value.
    struct Case {
        const char* url;
        CefCookie cookie;
    } cases[] = {
        {"http://a.test/", foreign},
        {"http://127.0.0.1/", parentOfIp},
        {"ftp://a.test/", Cookie("ftp", "1")},
        {"not an address", Cookie("x", "1")},
        {"http://a.test/", Cookie("semi;colon", "1")},
        {"http://a.test/", Cookie("line", "a\nb")},
        {"http://a.test/", Cookie("", "")},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(manager->SetCookie(c.url, c.cookie, nullptr)) << c.url << " " << c.cookie.name.ToString();
    EXPECT_EQ(Names(), Visit(manager, ""));
}

TEST(CookieManager, CallbacksRunLaterThanARequestMadeOnTheIoThread)
{
    LayerSession session;
    CefRefPtr<CefCookieManager> manager = CefCookieManager::CreateManager(L"", false, nullptr);
    auto outcome = std::make_shared<Outcome>();
    std::future<int> result = outcome->done.get_future();
    // Starts true so that the check below fails unless the task really ran and changed it.
    bool completedInside = true;
    ASSERT_TRUE(CefTestRunOn(TID_IO, [&] {
        EXPECT_TRUE(manager->SetCookie("http://a.test/", Cookie("a", "1"), new CompletionProbe(outcome)));
        // A wait of zero only polls. The task still occupies TID_IO here, so the callback can have
        // completed only if SetCookie called it directly.
        completedInside = result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_FALSE(completedInside);
    ASSERT_EQ(std::future_status::ready, result.wait_for(kWait));
    EXPECT_EQ(1, result.get());
    EXPECT_TRUE(outcome->allOnIo);
}

TEST(CookieManager, VisitorsDeleteWhatTheyReadAndDeletionsCount)
{
    LayerSession session;
    CefRefPtr<CefCookieManager> manager = CefCookieManager::CreateManager(L"", false, nullptr);
    for (const char* name : {"a", "b"}) {
        ASSERT_TRUE(Set(manager, "http://one.test/", Cookie(name, "1")));
        ASSERT_TRUE(Set(manager, "http://two.test/", Cookie(name, "2")));
    }
    EXPECT_EQ((Names{"a=1", "b=1"}), Visit(manager, "http://one.test/", false, true));
    EXPECT_EQ(Names(), Visit(manager, "http://one.test/"));

    auto named = std::make_shared<Outcome>();
    ASSERT_TRUE(manager->DeleteCookies("http://two.test/", "a", new CompletionProbe(named)));
    EXPECT_EQ(1, Await(named));
    EXPECT_EQ(Names{"b=2"}, Visit(manager, "http://two.test/"));
    auto all = std::make_shared<Outcome>();
    ASSERT_TRUE(manager->DeleteCookies("", "", new CompletionProbe(all)));
    // Four cookies were set, the visitor deleted two and the call by name one, which leaves one to
    // count.
    EXPECT_EQ(1, Await(all));
    EXPECT_EQ(Names(), Visit(manager, ""));
}

TEST(CookieManager, OutsideTheLayersRunNothingIsAskedAndVisitorsGoAtOnce)
{
    EXPECT_FALSE(CefCookieManager::GetGlobalManager(nullptr));
    CefRefPtr<CefCookieManager> manager;
    {
        LayerSession session;
        // Kept past the session's end so that the calls below reach a manager whose layer has shut
        // down.
        manager = CefCookieManager::GetGlobalManager(nullptr);
        ASSERT_TRUE(manager);
    }
    EXPECT_FALSE(CefCookieManager::GetGlobalManager(nullptr));
    auto outcome = std::make_shared<Outcome>();
    // The test keeps no reference to this visitor. Once the refused call lets go of it, the
    // destructor reports 0; a visitor still held somewhere would make Await give -1.
    EXPECT_FALSE(manager->VisitAllCookies(new CollectingVisitor(outcome, false)));
    EXPECT_EQ(0, Await(outcome)) << "the visitor was released by the refused call";
    EXPECT_FALSE(manager->SetCookie("http://a.test/", Cookie("a", "1"), nullptr));
    EXPECT_FALSE(manager->FlushStore(nullptr));
}
}
