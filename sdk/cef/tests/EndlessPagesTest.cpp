// What never ends in a page holds neither the other pages nor the shutdown: a script ends at its
// time budget (at once when the layer shuts down), and a thread stuck in a task holds the shutdown
// only so long.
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
// ends would hold it.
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

TEST(EndlessPages, AnEndlessScriptEndsAtItsBudgetAndTheOtherPagesGoOn)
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
    // The next run of the page has a budget of its own.
    EXPECT_TRUE(CefTestEvalInPage(session.BrowserId(), "6 * 7", answer)) << answer;
    EXPECT_EQ("42", answer);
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

}  // namespace
