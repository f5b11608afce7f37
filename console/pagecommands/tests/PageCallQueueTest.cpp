// The queue between the main window and the JS command thread: once ended, no dispatch begins,
// and ending waits for the one under way, so the window can go after it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PageCallQueue.h"

namespace {

JsAsyncCall OneCall(int browserId)
{
    JsAsyncCall call;
    call.browserId = browserId;
    call.args.reset(new std::vector<VARIANT>(3));
    for (VARIANT& value : *call.args) {
        VariantInit(&value);
    }
    return call;
}

}  // namespace

TEST(PageCallQueue, CallsComeOutInOrderAndAWaitSeesThem)
{
    CPageCallQueue queue;
    EXPECT_TRUE(queue.WaitForCall(1));
    queue.Push(OneCall(1));
    queue.Push(OneCall(2));
    ASSERT_TRUE(queue.WaitForCall(10000));
    JsAsyncCall call;
    ASSERT_TRUE(queue.BeginDispatch(call));
    EXPECT_EQ(1, call.browserId);
    queue.EndDispatch();
    ASSERT_TRUE(queue.BeginDispatch(call));
    EXPECT_EQ(2, call.browserId);
    queue.EndDispatch();
    EXPECT_FALSE(queue.BeginDispatch(call));
}

TEST(PageCallQueue, EndingWaitsForTheDispatchUnderWayAndStartsNoOther)
{
    CPageCallQueue queue;
    queue.Push(OneCall(1));
    queue.Push(OneCall(2));
    std::atomic<bool> dispatching{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        JsAsyncCall call;
        ASSERT_TRUE(queue.BeginDispatch(call));
        dispatching = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
        queue.EndDispatch();
    });
    while (!dispatching) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(queue.End(10000));
    EXPECT_TRUE(finished);
    worker.join();

    JsAsyncCall call;
    EXPECT_FALSE(queue.BeginDispatch(call));
    EXPECT_FALSE(queue.WaitForCall(10000));
}

TEST(PageCallQueue, EndingGivesUpOnADispatchThatOutlastsItsBound)
{
    CPageCallQueue queue;
    queue.Push(OneCall(1));
    JsAsyncCall call;
    ASSERT_TRUE(queue.BeginDispatch(call));
    EXPECT_FALSE(queue.End(50));
    queue.EndDispatch();
}

// The exit ends the queue on the main thread while the dispatch under way may be sending to one of
// that thread's windows: the wait answers it instead of both waiting for each other.
TEST(PageCallQueue, EndingAnswersWhatTheDispatchSendsMeanwhile)
{
    CPageCallQueue queue;
    queue.Push(OneCall(1));
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    std::atomic<bool> dispatching{false};
    std::atomic<bool> answered{false};
    std::thread worker([&] {
        JsAsyncCall call;
        if (queue.BeginDispatch(call)) {
            dispatching = true;
            DWORD_PTR result = 0;
            answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
            queue.EndDispatch();
        }
    });
    while (!dispatching) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(queue.End(5000));
    worker.join();
    EXPECT_TRUE(answered);
    DestroyWindow(window);
}
