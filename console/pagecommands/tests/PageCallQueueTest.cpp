// The queue between the main window and the JS command thread: it holds a bounded number of calls
// and bytes; once ended, no dispatch begins, and ending waits for the one under way and the other
// exit-waited work, so the window and the remote tools can go after it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PageCallQueue.h"

namespace {

JsAsyncCall OneCall(int browserId, size_t textChars = 0)
{
    JsAsyncCall call;
    call.browserId = browserId;
    call.args.reset(new std::vector<VARIANT>(3));
    for (VARIANT& value : *call.args) {
        VariantInit(&value);
    }
    VARIANT& json = (*call.args)[2];
    json.vt = VT_BSTR;
    json.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(textChars));
    return call;
}

constexpr size_t kSmallCallBytes = 512;  // a call of up to 200 characters: its list and its text

}  // namespace

TEST(PageCallQueue, CallsComeOutInOrderAndAWaitSeesThem)
{
    CPageCallQueue queue;
    EXPECT_TRUE(queue.WaitForCall(1));
    for (int id : {1, 2}) {
        JsAsyncCall call = OneCall(id);
        ASSERT_TRUE(queue.TryPush(call));
        EXPECT_FALSE(call.args);
    }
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
    for (int id : {1, 2}) {
        JsAsyncCall call = OneCall(id);
        ASSERT_TRUE(queue.TryPush(call));
    }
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
    JsAsyncCall call = OneCall(1);
    ASSERT_TRUE(queue.TryPush(call));
    ASSERT_TRUE(queue.BeginDispatch(call));
    EXPECT_FALSE(queue.End(50));
    queue.EndDispatch();
}

// The exit ends the queue on the main thread while the dispatch under way may be sending to one of
// that thread's windows: the wait answers it instead of both waiting for each other.
TEST(PageCallQueue, EndingAnswersWhatTheDispatchSendsMeanwhile)
{
    CPageCallQueue queue;
    JsAsyncCall queued = OneCall(1);
    ASSERT_TRUE(queue.TryPush(queued));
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

// A page calling in a loop: the calls past either bound stay with the caller, untouched, and a call
// taken off makes room again.
TEST(PageCallQueue, CallsPastTheBoundOfCallsOrBytesAreRefused)
{
    struct Case {
        const char* what;
        size_t maxCalls;
        size_t maxBytes;
        std::vector<size_t> textChars;  // of the calls pushed in turn
        size_t taken;                   // how many fit
    };
    const Case cases[] = {
        {"calls", 3, 100 * kSmallCallBytes, {10, 10, 10, 10, 10}, 3},
        {"bytes", 100, 3 * kSmallCallBytes, {200, 200, 200, 200}, 3},
        {"one call larger than the whole", 100, kSmallCallBytes, {1000000}, 0},
        {"a small call after a large one refused", 100, 2 * kSmallCallBytes, {1000, 10}, 1},
    };
    for (const Case& c : cases) {
        CPageCallQueue queue(std::make_shared<CExitWaitedWork>(), c.maxCalls, c.maxBytes);
        size_t taken = 0;
        for (size_t i = 0; i < c.textChars.size(); ++i) {
            JsAsyncCall call = OneCall(static_cast<int>(i), c.textChars[i]);
            if (queue.TryPush(call)) {
                ++taken;
                continue;
            }
            ASSERT_TRUE(call.args) << c.what;
            EXPECT_EQ(c.textChars[i], SysStringLen((*call.args)[2].bstrVal)) << c.what;
        }
        EXPECT_EQ(c.taken, taken) << c.what;
        EXPECT_EQ(c.taken, queue.Size()) << c.what;
    }

    CPageCallQueue queue(std::make_shared<CExitWaitedWork>(), 2, 100 * kSmallCallBytes);
    for (int round = 0; round < 5; ++round) {
        JsAsyncCall first = OneCall(1, 100);
        JsAsyncCall second = OneCall(2, 100);
        JsAsyncCall third = OneCall(3, 100);
        ASSERT_TRUE(queue.TryPush(first));
        ASSERT_TRUE(queue.TryPush(second));
        ASSERT_FALSE(queue.TryPush(third));
        JsAsyncCall call;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(queue.BeginDispatch(call));
            queue.EndDispatch();
        }
    }
}

// A remote launch thread holds its work's token while it runs: ending the queue waits for it too,
// and once ended no launch can begin.
TEST(PageCallQueue, EndingWaitsForOtherWorkAndLetsNoneBegin)
{
    auto work = std::make_shared<CExitWaitedWork>();
    CPageCallQueue queue(work);
    std::atomic<bool> finished{false};
    CExitWaitedWork::Token launch = work->Begin();
    ASSERT_TRUE(launch);
    std::thread thread([&finished, launch]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
        launch.reset();
    });
    launch.reset();
    EXPECT_TRUE(queue.End(10000));
    EXPECT_TRUE(finished);
    thread.join();
    EXPECT_FALSE(work->Begin());

    // A token that outlives its bound.
    auto other = std::make_shared<CExitWaitedWork>();
    CExitWaitedWork::Token held = other->Begin();
    EXPECT_FALSE(CPageCallQueue(other).End(50));
}
