// The layer's threads and process messages: tasks in nested loops, messages copied and delivered
// later, messages to closed browsers, process start by "--type=", switches in order, load results.
#include <gtest/gtest.h>
#include <atomic>
#include "LayerSupport.h"
#include "cef_task.h"
#include "cef_testing.h"

namespace {

TEST(LayerThreads, UiTasksRunInsideANestedLoop)
{
    LayerSession session;
    std::atomic<bool> nestedDone{false};
    std::atomic<bool> sawUiThread{false};
    ASSERT_TRUE(CefTestRunOn(TID_UI, [&] {
        // Another task is posted while this one spins its own loop, as a modal dialog would.
        CefPostTask(TID_UI, CefCreateClosureTask([&] {
            sawUiThread = CefCurrentlyOn(TID_UI);
            nestedDone = true;
        }));
        MSG msg;
        DWORD deadline = GetTickCount() + 5000;
        while (!nestedDone && GetTickCount() < deadline) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                Sleep(1);
            }
        }
    }));
    EXPECT_TRUE(nestedDone);
    EXPECT_TRUE(sawUiThread);
    EXPECT_FALSE(CefCurrentlyOn(TID_UI));
    std::atomic<int> order{0};
    std::atomic<int> delayedAt{0}, plainAt{0};
    CefPostDelayedTask(TID_IO, CefCreateClosureTask([&] { delayedAt = ++order; }), 100);
    CefPostTask(TID_IO, CefCreateClosureTask([&] { plainAt = ++order; }));
    for (int i = 0; i < 200 && delayedAt == 0; ++i)
        Sleep(10);
    EXPECT_EQ(1, plainAt);
    EXPECT_EQ(2, delayedAt);
}

TEST(LayerThreads, ShutdownOnALayerThreadIsRefused)
{
    LayerSession session;
    const CefThreadId threads[] = {TID_UI, TID_IO, TID_RENDERER};
    for (CefThreadId thread : threads)
        ASSERT_TRUE(CefTestRunOn(thread, [] { CefShutdown(); }));
    // Every thread still takes tasks; the session's own shutdown, on this thread, ends the layer.
    for (CefThreadId thread : threads)
        EXPECT_TRUE(CefTestRunOn(thread, [] {}));
    session.expectedViolations.assign(3, "CefShutdown called on one of the layer's own threads");
}

// A UI task that sends to a window of the thread that shuts the layer down (as creating a child of
// that thread's window does) gets its answer: the shutdown does not wait deaf to sent messages.
TEST(LayerThreads, ShutdownAnswersWhatTheUiThreadSendsMeanwhile)
{
    HWND window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::atomic<bool> sending{false};
    std::atomic<bool> answered{false};
    {
        LayerSession session;
        ASSERT_TRUE(CefPostTask(TID_UI, CefCreateClosureTask([&] {
            sending = true;
            answered = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0) == 0;
        })));
        while (!sending)
            Sleep(1);
        Sleep(50);
        CefShutdown();
    }
    EXPECT_TRUE(answered);
    DestroyWindow(window);
}

TEST(LayerMessages, DeliveredLaterAsDeepCopies)
{
    LayerSession session;
    std::atomic<bool> sending{false};
    std::atomic<bool> deliveredWhileSending{false};
    std::string received;
    HANDLE arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    session.app->onMessage = [&](CefRefPtr<CefProcessMessage> message) {
        deliveredWhileSending = sending.load();
        CefRefPtr<CefListValue> list = message->GetArgumentList();
        received = message->GetName().ToString() + ":" + std::to_string(list->GetInt(0)) + ":" +
                   std::to_string(list->GetList(1)->GetInt(0)) + ":" + std::to_string(CefCurrentlyOn(TID_RENDERER));
        SetEvent(arrived);
    };
    ASSERT_TRUE(session.Open("data:text/html,<p>messages</p>"));

    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("Ping");
    CefRefPtr<CefListValue> nested = CefListValue::Create();
    nested->SetInt(0, 10);
    message->GetArgumentList()->SetInt(0, 1);
    message->GetArgumentList()->SetList(1, nested);
    ASSERT_TRUE(CefTestRunOn(TID_UI, [&] {
        sending = true;
        EXPECT_TRUE(session.client->Browser()->SendProcessMessage(PID_RENDERER, message));
        message->GetArgumentList()->SetInt(0, 2);
        nested->SetInt(0, 20);
        sending = false;
    }));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(arrived, 10000));
    CloseHandle(arrived);
    EXPECT_FALSE(deliveredWhileSending);
    EXPECT_EQ("Ping:1:10:1", received);
}

TEST(LayerMessages, MessageToAClosedBrowserIsAViolation)
{
    LayerSession session;
    ASSERT_TRUE(session.Open("data:text/html,<p>closing</p>"));
    CefRefPtr<CefBrowser> browser = session.client->Browser();
    browser->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(session.client->WaitForClosed());
    EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("Late")));
    session.expectedViolations = {"process message Late sent to closed browser " + std::to_string(browser->GetIdentifier())};
}

TEST(LayerMessages, FrameAndHostKeptAfterTheirBrowserStaySafe)
{
    LayerSession session;
    int browsersBefore = CefTestLiveBrowsers();
    ASSERT_TRUE(session.Open("data:text/html,<p>kept</p>"));
    CefRefPtr<CefFrame> frame = session.client->Browser()->GetMainFrame();
    CefRefPtr<CefBrowserHost> host = session.client->Browser()->GetHost();
    host->CloseBrowser(true);
    ASSERT_TRUE(session.client->WaitForClosed());
    session.client->ForgetBrowser();
    // Once the close has run on every thread, only the frame and the host hold the browser.
    for (CefThreadId thread : {TID_RENDERER, TID_UI, TID_IO})
        ASSERT_TRUE(CefTestRunOn(thread, [] {}));
    EXPECT_EQ(browsersBefore + 1, CefTestLiveBrowsers());
    EXPECT_FALSE(frame->IsValid());
    EXPECT_FALSE(frame->GetBrowser());
    EXPECT_EQ("data:text/html,<p>kept</p>", frame->GetURL().ToString());
    EXPECT_FALSE(host->GetBrowser());
    EXPECT_EQ(nullptr, host->GetWindowHandle());
    frame = nullptr;
    host = nullptr;
    EXPECT_EQ(browsersBefore, CefTestLiveBrowsers());
}

TEST(LayerLoads, StatusAndErrorsReachTheLoadHandler)
{
    LayerSession session;
    ASSERT_TRUE(session.Open("data:text/html,<title>t</title>"));
    ASSERT_TRUE(session.Navigate("ftp://127.0.0.1/file"));
    ASSERT_TRUE(session.Navigate("http://127.0.0.1:1/"));
    ASSERT_TRUE(session.Navigate("about:blank"));
    std::vector<std::string> expected = {"end 200", "error -302", "error -102", "end 0"};
    EXPECT_EQ(expected, session.client->Loads());
}

TEST(LayerProcess, SwitchesKeepTheirOrderAndTheBrowserProcessIsNotASubProcess)
{
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromString(L"prog.exe --type=renderer -x --lang=zh-CN word");
    commandLine->AppendSwitch("--no-proxy-server");
    commandLine->AppendSwitch("disable-gpu");
    commandLine->AppendSwitchWithValue("ppapi-flash-version", "20.0.0.306");
    std::vector<std::string> expected = {"type=renderer", "x", "lang=zh-CN", "no-proxy-server", "disable-gpu",
                                         "ppapi-flash-version=20.0.0.306"};
    EXPECT_EQ(expected, CefTestSwitches(commandLine));
    EXPECT_TRUE(commandLine->HasSwitch("--disable-gpu"));
    EXPECT_EQ("renderer", commandLine->GetSwitchValue("type").ToString());
    std::vector<CefString> arguments;
    commandLine->GetArguments(arguments);
    ASSERT_EQ(1u, arguments.size());
    EXPECT_EQ("word", arguments[0].ToString());

    CefRefPtr<RecordingRenderer> app = new RecordingRenderer();
    EXPECT_EQ(-1, CefExecuteProcess(CefMainArgs(GetModuleHandleW(nullptr)), app.get(), nullptr));
}
}
