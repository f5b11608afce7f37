// The blocking cookie interface over the engine's global manager, from a program that loads
// KQCEF2.dll: what it sets, reads and deletes, the caller's event, and waits that end when the
// engine can no longer run the request.
#include <gtest/gtest.h>
#include "HostSessionSupport.h"
#include "CEF/CEF3CookieManager.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {
const char kUrl[] = "http://cookies.test/page";

CefCookie Cookie(const std::string& name, const std::string& value, bool httpOnly = false)
{
    CefCookie cookie;
    cookie.name = name;
    cookie.value = value;
    cookie.httponly = httpOnly;
    return cookie;
}

std::vector<std::string> Names(const std::vector<CefCookie>& cookies)
{
    std::vector<std::string> names;
    for (const CefCookie& cookie : cookies)
        names.push_back(cookie.name.ToString() + "=" + cookie.value.ToString());
    return names;
}

// An auto-reset event and how often it was signalled since the last look.
class CallerEvent {
public:
    CallerEvent() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~CallerEvent() { CloseHandle(m_event); }
    void* Handle() const { return m_event; }
    // A successful wait resets the event, so a second look fails unless it was signalled again.
    // With 0 it looks without waiting.
    bool Signalled(DWORD waitMs = 0) const { return WaitForSingleObject(m_event, waitMs) == WAIT_OBJECT_0; }

private:
    HANDLE m_event;
};

class CookieManagerExports : public testing::Test {
protected:
    void SetUp() override
    {
        // The profile's store outlives runs: start from none.
        ASSERT_TRUE(m_manager.DeleteCookies("", "", nullptr));
    }

    // The order of the members matters: the session is built first and destroyed last, so the
    // engine is running for as long as the manager and the event exist.
    HostSession m_session;
    CCEF3CookieManager m_manager;
    CallerEvent m_event;
};

TEST_F(CookieManagerExports, SetReadAndDeleteThroughTheGlobalManager)
{
    std::vector<CefCookie> cookies = {Cookie("a", "1"), Cookie("b", "2"), Cookie("secret", "3", true)};
    EXPECT_TRUE(m_manager.SetCookies(kUrl, cookies, m_event.Handle()));
    // Looked at without waiting: the event must already be set when the blocking call returns.
    EXPECT_TRUE(m_event.Signalled());
    EXPECT_FALSE(m_event.Signalled()) << "once per request";

    bool completed = false;
    // The second argument asks to delete what was read. It is false here, so a and b are still
    // there for the deletion by name below.
    std::vector<CefCookie> read = m_manager.GetCookie(kUrl, false, m_event.Handle(), &completed);
    EXPECT_EQ((std::vector<std::string>{"a=1", "b=2"}), Names(read)) << "never HttpOnly cookies";
    EXPECT_TRUE(completed);
    EXPECT_TRUE(m_event.Signalled());

    EXPECT_TRUE(m_manager.DeleteCookies(kUrl, "a", m_event.Handle()));
    EXPECT_TRUE(m_event.Signalled());
    // Reading with true returns b one last time and removes it, which the next read confirms.
    EXPECT_EQ(std::vector<std::string>{"b=2"}, Names(m_manager.GetCookie(kUrl, true, nullptr)));
    EXPECT_EQ(std::vector<std::string>(), Names(m_manager.GetCookie(kUrl, false, nullptr, &completed)))
        << "read with deleteAfterRead";
    EXPECT_TRUE(completed) << "an address without cookies is a complete visit";

    std::vector<CefCookie> none;
    EXPECT_TRUE(m_manager.SetCookies(kUrl, none, m_event.Handle()));
    EXPECT_TRUE(m_event.Signalled()) << "an empty list is still a request";
}

TEST_F(CookieManagerExports, CopiesShareTheManager)
{
    // One copy is constructed and the other assigned over an existing manager. A cookie set
    // through the first must be readable through the second.
    CCEF3CookieManager copy = m_manager;
    std::vector<CefCookie> cookies = {Cookie("shared", "1")};
    ASSERT_TRUE(copy.SetCookies(kUrl, cookies, nullptr));
    CCEF3CookieManager assigned;
    assigned = copy;
    EXPECT_EQ(std::vector<std::string>{"shared=1"}, Names(assigned.GetCookie(kUrl, false, nullptr)));
}

// A request that outlives its wait works on its own copy of the cookies, and the caller's event,
// closed meanwhile, is not touched.
TEST_F(CookieManagerExports, RequestThatEndsAfterItsWaitUsesItsOwnCopies)
{
    // Keeps the IO thread busy for up to 10 s, so the request below is queued but cannot start
    // until the event is set.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CefPostTask(TID_IO, CefCreateClosureTask([release] { WaitForSingleObject(release, 10000); }));
    {
        // The inner block ends the life of the vector and the event while the request is still
        // waiting, so any use of the caller's own objects would come too late.
        std::vector<CefCookie> cookies = {Cookie("late", "1")};
        CallerEvent closedSoon;
        DWORD start = GetTickCount();
        // Gives up after 200 ms and reports failure, although the request stays queued and will
        // still be carried out.
        EXPECT_FALSE(m_manager.SetCookies(kUrl, cookies, closedSoon.Handle(), 200));
        EXPECT_LT(GetTickCount() - start, 2000u);
        cookies.assign(3, Cookie("overwritten", "x"));
    }
    SetEvent(release);
    CloseHandle(release);
    bool completed = false;
    // This read comes after the delayed request on the same thread and finds late=1. Had the
    // request used the caller's vector, it would have met the overwritten cookies.
    EXPECT_EQ(std::vector<std::string>{"late=1"}, Names(m_manager.GetCookie(kUrl, false, nullptr, &completed)));
    EXPECT_TRUE(completed);
}

TEST_F(CookieManagerExports, RequestsOnTheIoThreadAreRefusedInsteadOfWaitingForThemselves)
{
    // All three start as true, so a false afterwards was written by the refused calls and is not
    // just the starting value.
    bool set = true, removed = true, completed = true;
    std::vector<CefCookie> cookies = {Cookie("a", "1")};
    // The calls run on the very thread that would have to serve them. If one waited, this run
    // would fail after 2 s instead of hanging the test.
    ASSERT_TRUE(CefTestRunOn(TID_IO, [&] {
        set = m_manager.SetCookies(kUrl, cookies, m_event.Handle());
        removed = m_manager.DeleteCookies(kUrl, "a", m_event.Handle());
        m_manager.GetCookie(kUrl, false, m_event.Handle(), &completed);
    }, 2000));
    EXPECT_FALSE(set);
    EXPECT_FALSE(removed);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(m_event.Signalled()) << "no request was made";
}

TEST(CookieManagerAfterShutdown, RequestsFailWithinTheirBound)
{
    CCEF3CookieManager manager;
    {
        HostSession session;
        // Replaces the manager with one made while the engine runs. The session ends with this
        // block, so the manager outlives its engine.
        manager = CCEF3CookieManager();
    }
    CallerEvent event;
    std::vector<CefCookie> cookies = {Cookie("a", "1")};
    DWORD start = GetTickCount();
    EXPECT_FALSE(manager.SetCookies(kUrl, cookies, event.Handle()));
    EXPECT_FALSE(manager.DeleteCookies(kUrl, "a", event.Handle()));
    bool completed = true;
    EXPECT_TRUE(manager.GetCookie(kUrl, false, event.Handle(), &completed).empty());
    EXPECT_FALSE(completed);
    // One second covers all three requests together.
    EXPECT_LT(GetTickCount() - start, 1000u) << "the engine cannot run them: no wait for the bound";
}
}
