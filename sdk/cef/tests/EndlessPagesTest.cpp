// What never ends in a page, a script or a fetch, holds neither the other pages nor the shutdown:
// a script ends at its time budget (at once when the layer shuts down), leaving or closing a page
// cancels its fetches, and a thread stuck in a task holds the shutdown only so long.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "LayerSupport.h"
#include "PageSupport.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {

// Far longer than anything here takes when the layer lets go; far shorter than a page that never
// ends, or sub-frames that wait minutes for their time-outs, would hold it.
const int kLetGoWaitMs = 60000;
const DWORD kShutdownDeadlineMs = 30000;

// Every inline script of this page spins for ever, even past a caught error.
std::string EndlessPage(int scripts)
{
    std::string html = "<title>endless</title><script>console.log('spinning')</script>";
    for (int i = 0; i < scripts; ++i)
        html += "<script>for (;;) { try { for (;;) {} } catch (e) {} }</script>";
    return DataPage(html);
}

// Every inline script of this page spins for most of a budget, then ends.
std::string LongScriptsPage(int scripts)
{
    std::string html = "<title>long</title><script>console.log('spinning')</script>";
    for (int i = 0; i < scripts; ++i)
        html += "<script>var begun = Date.now(); while (Date.now() - begun < 4000) {}</script>";
    return DataPage(html);
}

// CefShutdown on another thread, which must return within the deadline. When it does not, the
// layer can no longer be used: the process ends with the failure.
void ShutDownWithin(DWORD deadlineMs)
{
    HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD {
        CefShutdown();
        return 0;
    }, nullptr, 0, nullptr);
    bool returned = WaitForSingleObject(thread, deadlineMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!returned) {
        ADD_FAILURE() << "CefShutdown still runs after " << deadlineMs << " ms";
        fflush(stdout);
        ExitProcess(1);
    }
}

// A second browser beside the session's own, at url, closed when the object goes.
class OtherBrowser {
public:
    explicit OtherBrowser(const std::string& url) : client(new RecordingClient())
    {
        EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), url, CefBrowserSettings(), nullptr));
    }
    ~OtherBrowser()
    {
        if (CefRefPtr<CefBrowser> browser = client->Browser()) {
            browser->GetHost()->CloseBrowser(true);
            EXPECT_TRUE(client->WaitForClosed());
        }
    }
    int Id() { return client->Browser() ? client->Browser()->GetIdentifier() : 0; }

    CefRefPtr<RecordingClient> client;
};

// A server that takes connections and never answers them: a fetch from it waits for its time-out.
class SilentServer {
public:
    SilentServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        EXPECT_EQ(0, bind(m_socket, reinterpret_cast<sockaddr*>(&address), length));
        EXPECT_EQ(0, listen(m_socket, SOMAXCONN));
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        for (SOCKET taken : m_taken)
            closesocket(taken);
        closesocket(m_socket);
        WSACleanup();
    }
    // A page whose sub-frames all come from here, as many as a page may have.
    std::string PageOfSubFrames() const
    {
        std::string html = "<title>frames</title>";
        for (int i = 0; i < 16; ++i)
            html += "<iframe src='" + Address() + "/frame" + std::to_string(i) + "'></iframe>";
        return DataPage(html);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Takes the next connection and reads the path its request asks for; empty when no request
    // came within the wait.
    std::string TakeRequest(int waitMs)
    {
        ULONGLONG deadline = GetTickCount64() + waitMs;
        if (!WaitReadable(m_socket, deadline))
            return std::string();
        SOCKET taken = accept(m_socket, nullptr, nullptr);
        if (taken == INVALID_SOCKET)
            return std::string();
        m_taken.push_back(taken);
        std::string request;
        char buffer[512];
        while (request.find("\r\n") == std::string::npos && request.size() < 4096 && WaitReadable(taken, deadline)) {
            int got = recv(taken, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        size_t path = request.find(' ');
        size_t end = path == std::string::npos ? path : request.find(' ', path + 1);
        return end == std::string::npos ? std::string() : request.substr(path + 1, end - path - 1);
    }

private:
    static bool WaitReadable(SOCKET socket, ULONGLONG deadline)
    {
        ULONGLONG now = GetTickCount64();
        long left = now < deadline ? (long)(deadline - now) : 0;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(socket, &ready);
        timeval wait = {left / 1000, (left % 1000) * 1000};
        return select(0, &ready, nullptr, nullptr, &wait) == 1;
    }

    SOCKET m_socket = INVALID_SOCKET;
    int m_port = 0;
    std::vector<SOCKET> m_taken;
};

TEST(EndlessPages, AnEndlessScriptEndsAtItsBudgetItsPageRunsNoMoreAndTheOtherPagesGoOn)
{
    LayerSession session;
    OtherBrowser other(DataPage("<title>other</title><script>var answer = 42;</script>"));
    ASSERT_TRUE(other.client->WaitForLoads(1));
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), session.client.get(), EndlessPage(1),
                                              CefBrowserSettings(), nullptr));
    ASSERT_TRUE(WaitForEvent("console: spinning"));

    std::string answer;
    EXPECT_TRUE(CefTestEvalInPage(other.Id(), "answer", answer, kLetGoWaitMs)) << answer;
    EXPECT_EQ("42", answer);
    ASSERT_TRUE(session.client->WaitForLoads(1));
    EXPECT_EQ(std::vector<std::string>{"end 200"}, session.client->Loads());
    EXPECT_TRUE(WaitForEvent("script error: RangeError: execution timeout"));
    EXPECT_TRUE(WaitForEvent("console: Uncaught RangeError: execution timeout")) << "on the page's console";
    // A page that overran its budget runs nothing more.
    EXPECT_FALSE(CefTestEvalInPage(session.BrowserId(), "6 * 7", answer));
    EXPECT_EQ("Error: the page runs no more scripts", answer);
}

// However many scripts it has, a page holds the renderer thread for about one budget: none of its
// scripts runs after one that overran, or once the page was left or its browser closed.
TEST(EndlessPages, APageHoldsTheRendererForAboutOneBudget)
{
    const DWORD kAboutOneBudgetMs = 8000;  // one 5 s budget and Wine's slack; each further script adds 4 s or more
    const std::string next = DataPage("<title>next</title>");
    const struct {
        const char* how;
        std::string page;
        std::function<bool(LayerSession&)> nextLoad;
    } cases[] = {
        {"staying on a page of endless scripts", EndlessPage(4),
         [](LayerSession& session) { return session.client->WaitForLoads(1); }},
        {"navigating away from a page of long scripts", LongScriptsPage(5),
         [&](LayerSession& session) { return session.Navigate(next); }},
        {"closing the browser of a page of long scripts", LongScriptsPage(5),
         [&](LayerSession& session) {
             session.client->Browser()->GetHost()->CloseBrowser(true);
             OtherBrowser other(next);
             return other.client->WaitForLoads(1);
         }},
    };
    for (const auto& when : cases) {
        SCOPED_TRACE(when.how);
        LayerSession session;
        EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), session.client.get(), when.page,
                                                  CefBrowserSettings(), nullptr));
        ASSERT_TRUE(WaitForEvent("console: spinning"));
        ULONGLONG begun = GetTickCount64();
        EXPECT_TRUE(when.nextLoad(session));
        EXPECT_LT(GetTickCount64() - begun, kAboutOneBudgetMs);
    }
}

TEST(EndlessPages, ShutdownStopsTheScriptsInTheEngine)
{
    LayerSession session;
    // One budget after another, these would hold the renderer for minutes.
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), session.client.get(), EndlessPage(40),
                                              CefBrowserSettings(), nullptr));
    ASSERT_TRUE(WaitForEvent("console: spinning"));
    session.client->Browser()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(session.client->WaitForClosed());
    ShutDownWithin(kShutdownDeadlineMs);
}

// The sub-frames' fetches would keep the IO thread for minutes; once the page is left or its
// browser closed, the next fetch starts at once and no further sub-frame asks the server. Fetches
// run one after another, so the request after the first sub-frame's is the one made after leaving.
TEST(EndlessPages, LeavingOrClosingAPageEndsItsFetches)
{
    const struct {
        const char* how;
        // Leaves the page for a fetch of the address; what it opened for that stays until the check.
        std::function<std::shared_ptr<OtherBrowser>(LayerSession&, const std::string&)> leaveFor;
    } cases[] = {
        {"navigating away", [](LayerSession& session, const std::string& address) {
             session.client->Browser()->GetMainFrame()->LoadURL(address);
             return std::shared_ptr<OtherBrowser>();
         }},
        {"closing its browser", [](LayerSession& session, const std::string& address) {
             session.client->Browser()->GetHost()->CloseBrowser(true);
             EXPECT_TRUE(session.client->WaitForClosed());
             return std::make_shared<OtherBrowser>(address);
         }},
    };
    for (const auto& when : cases) {
        SCOPED_TRACE(when.how);
        SilentServer server;
        LayerSession session;
        ASSERT_TRUE(session.Open(server.PageOfSubFrames()));
        ASSERT_EQ("/frame0", server.TakeRequest(kLetGoWaitMs));
        std::shared_ptr<OtherBrowser> opened = when.leaveFor(session, server.Address() + "/after");
        EXPECT_EQ("/after", server.TakeRequest(kLetGoWaitMs)) << "a sub-frame of the page left still fetched";
    }
}

TEST(EndlessPages, AThreadStuckInATaskHoldsTheShutdownOnlySoLong)
{
    auto release = std::shared_ptr<void>(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    LayerSession session;
    ASSERT_TRUE(CefPostTask(TID_IO, CefCreateClosureTask([release, entered] {
        *entered = true;
        WaitForSingleObject(release.get(), INFINITE);
    })));
    ASSERT_TRUE(PumpUntil([&] { return entered->load(); }));
    ShutDownWithin(kShutdownDeadlineMs);
    std::vector<std::string> violations = CefTestViolations();
    ASSERT_EQ(1u, violations.size());
    EXPECT_EQ(0u, violations[0].find("CefShutdown: the IO thread is still in a task after ")) << violations[0];
    session.expectedViolations = violations;
    // The thread left running ends its loop; nothing of the layer is left for it to reach.
    SetEvent(release.get());
}

// Last: the browsers left open stay in the layer's list of browsers.
TEST(EndlessPages, ShutdownEndsTheFetchesOfPagesStillOpen)
{
    SilentServer server;
    LayerSession session;
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), session.client.get(), server.Address() + "/page",
                                              CefBrowserSettings(), nullptr));
    ASSERT_EQ("/page", server.TakeRequest(kLetGoWaitMs));
    CefRefPtr<RecordingClient> queued = new RecordingClient();
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(CefWindowInfo(), queued.get(), server.Address() + "/queued",
                                              CefBrowserSettings(), nullptr));
    // Once the UI thread has created it, its fetch waits on the IO thread behind the first one.
    ASSERT_TRUE(CefTestRunOn(TID_UI, [] {}));
    session.client->ForgetBrowser();
    queued->ForgetBrowser();
    ShutDownWithin(kShutdownDeadlineMs);
    session.expectedViolations = {"CefShutdown with 2 open browser(s)"};
}
}  // namespace
