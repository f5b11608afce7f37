// What waits for a thread of the layer, process messages either way and scripts run from C++, is
// bounded in number and bytes: past the bound the send is refused, a burst of refusals is logged in
// one line, and what waits still arrives once the thread takes it.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include "LayerSupport.h"
#include "PageSupport.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {

const size_t kWaitingItems = 1024;             // the layer's bound, each way
const size_t kWaitingBytes = 8 * 1024 * 1024;  // the layer's bound, each way
const size_t kSent = kWaitingItems + 500;

// Keeps a thread of the layer in a task until the object goes.
class HeldThread {
public:
    explicit HeldThread(CefThreadId thread) : m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr), CloseHandle)
    {
        auto entered = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<void> release = m_release;
        EXPECT_TRUE(CefPostTask(thread, CefCreateClosureTask([entered, release] {
            *entered = true;
            WaitForSingleObject(release.get(), INFINITE);
        })));
        EXPECT_TRUE(PumpUntil([&] { return entered->load(); }));
    }
    ~HeldThread() { SetEvent(m_release.get()); }

private:
    std::shared_ptr<void> m_release;
};

size_t CountEvents(const std::string& prefix)
{
    std::vector<std::string> events = CefTestEvents();
    return std::count_if(events.begin(), events.end(),
                         [&](const std::string& event) { return event.compare(0, prefix.size(), prefix) == 0; });
}

const char kRefusalLine[] = "log: WARNING PageTraffic.cpp: ";

TEST(PageTraffic, MessagesWaitingEitherWayAreBoundedInNumberAndBytes)
{
    const struct {
        const char* what;
        CefThreadId receiver;  // held while the messages are sent
        CefThreadId sender;
        size_t characters;     // of the one string each message carries
        size_t admitted;
        size_t logLines;       // the first burst each way has its line; a later one within 10 s adds to the next
    } cases[] = {
        {"small messages to the renderer", TID_RENDERER, TID_UI, 16, kWaitingItems, 1},
        {"small messages to the browser", TID_UI, TID_RENDERER, 16, kWaitingItems, 1},
        {"messages of 2 MB to the renderer", TID_RENDERER, TID_UI, 1 << 20, kWaitingBytes / (2 << 20) - 1, 0},
    };
    LayerSession session;
    std::atomic<size_t> reachedRenderer{0};
    session.app->onMessage = [&](CefRefPtr<CefProcessMessage>) { ++reachedRenderer; };
    ASSERT_TRUE(session.Open(DataPage("<title>traffic</title>")));
    int id = session.BrowserId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CefTestClearRecords();
        reachedRenderer = 0;
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Flood");
        message->GetArgumentList()->SetString(0, std::wstring(c.characters, L'x'));
        size_t admitted = 0;
        {
            HeldThread held(c.receiver);
            ASSERT_TRUE(CefTestRunOn(c.sender, [&] {
                CefRefPtr<CefBrowser> browser = c.sender == TID_UI ? session.client->Browser()
                                                                   : CefTestPageContext(id)->GetBrowser();
                CefProcessId target = c.sender == TID_UI ? PID_RENDERER : PID_BROWSER;
                for (size_t i = 0; i < kSent; ++i)
                    admitted += browser->SendProcessMessage(target, message) ? 1 : 0;
            }, 60000));
        }
        EXPECT_EQ(c.admitted, admitted);
        EXPECT_EQ(kSent - c.admitted, CountEvents("process message Flood refused"));
        if (c.logLines) {
            EXPECT_EQ(c.logLines, CountEvents(kRefusalLine));
        } else {
            EXPECT_LE(CountEvents(kRefusalLine), 1u) << "a burst of refusals logged line by line";
        }
        // What waited arrives; then there is room again.
        std::function<size_t()> reached = [&] {
            return c.receiver == TID_RENDERER ? reachedRenderer.load()
                                              : CountEvents("message not handled by the browser: Flood");
        };
        EXPECT_TRUE(PumpUntil([&] { return reached() == c.admitted; }));
        EXPECT_TRUE(CefTestRunOn(c.sender, [&] {
            CefRefPtr<CefBrowser> browser = c.sender == TID_UI ? session.client->Browser()
                                                               : CefTestPageContext(id)->GetBrowser();
            EXPECT_TRUE(browser->SendProcessMessage(c.sender == TID_UI ? PID_RENDERER : PID_BROWSER, message));
        }));
    }
}

TEST(PageTraffic, ScriptsWaitingForTheRendererAreBounded)
{
    LayerSession session;
    ASSERT_TRUE(session.Open(DataPage("<title>scripts</title><script>var ran = 0;</script>")));
    CefRefPtr<CefFrame> frame = session.client->Browser()->GetMainFrame();
    {
        HeldThread held(TID_RENDERER);
        for (size_t i = 0; i < kSent; ++i)
            frame->ExecuteJavaScript("ran++", "", 0);
    }
    std::string ran;
    EXPECT_TRUE(CefTestEvalInPage(session.BrowserId(), "ran", ran));
    EXPECT_EQ(std::to_string(kWaitingItems), ran);
    EXPECT_EQ(kSent - kWaitingItems, CountEvents("script refused"));
}

}  // namespace
