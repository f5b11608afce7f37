/*
 * Exercises CSingleInstance with two holders of one name in the same process: immediate refusal, a
 * wait that succeeds when the first holder closes, and a wait that runs out. The tests share the
 * name, so they must not run side by side in one session.
 */
#include <gtest/gtest.h>

#include <thread>

#include "SingleInstance.h"

namespace {
const wchar_t kTestEvent[] = L"Local\\TarvoSingleInstanceTest";

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    CSingleInstance first(kTestEvent);
    ASSERT_TRUE(first.Acquire(0));
    ASSERT_NE(nullptr, first.Handle());

    CSingleInstance second(kTestEvent);
    EXPECT_FALSE(second.Acquire(0));
    EXPECT_EQ(nullptr, second.Handle());

    first.Close();
    EXPECT_TRUE(second.Acquire(0));
    EXPECT_NE(nullptr, second.Handle());
}

TEST(SingleInstanceTest, RestartedInstanceWaitsForTheOldOneToGo)
{
    CSingleInstance old(kTestEvent);
    ASSERT_TRUE(old.Acquire(0));
    // Closes the old holder from another thread while this one is blocked in Acquire.
    std::thread ending([&old] {
        Sleep(400);
        old.Close();
    });
    CSingleInstance restarted(kTestEvent);
    const ULONGLONG started = GetTickCount64();
    EXPECT_TRUE(restarted.Acquire(5000));
    // The thread may start its 400 ms sleep before the clock is read, so the bound is only 300.
    EXPECT_GE(GetTickCount64() - started, 300u);
    EXPECT_NE(nullptr, restarted.Handle());
    // The thread refers to old, and destroying a joinable std::thread ends the process.
    ending.join();
}

TEST(SingleInstanceTest, RestartedInstanceGivesUpWhenTheOldOneStays)
{
    CSingleInstance old(kTestEvent);
    ASSERT_TRUE(old.Acquire(0));
    CSingleInstance restarted(kTestEvent);
    const ULONGLONG started = GetTickCount64();
    EXPECT_FALSE(restarted.Acquire(500));
    // 450 instead of 500 allows for the coarse tick count.
    EXPECT_GE(GetTickCount64() - started, 450u);
    EXPECT_LT(GetTickCount64() - started, 3000u);
}
}
