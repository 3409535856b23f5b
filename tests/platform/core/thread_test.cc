#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "tests/support/temp_root.h"

namespace platform {
namespace {

using Threads = testing_support::TempRootTest;

TEST_F(Threads, AnEscapingExceptionEndsOnlyItsThreadAndIsLogged) {
  Event done(true);
  ASSERT_TRUE(StartThread([] { throw std::runtime_error("probe failure"); }));
  ASSERT_TRUE(StartThread([&] { done.Set(); }));
  ASSERT_TRUE(done.Wait(5000)) << "a thread started after the throwing one never ran";
  // The log line is written before the throwing thread ends; give it a moment.
  std::string log;
  for (int i = 0; i < 500 && log.find("probe failure") == std::string::npos; ++i) {
    Sleep(10);
    log = ReadFile(root_ + "/dev/debug.log");
  }
  EXPECT_NE(log.find("probe failure"), std::string::npos) << "the exception never reached the debug log";
}

TEST(CountedThreadsTest, AWaitEndsOnlyOnceEveryThreadHasLetGoOfWhatItHeld) {
  CountedThreads threads;
  Event release(true);
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  ASSERT_TRUE(threads.Start([held = std::move(held), &release] { release.Wait(INFINITE); }));
  ASSERT_TRUE(threads.Start([] {}));
  EXPECT_FALSE(threads.WaitForNone(50)) << "the wait ended while a thread still ran";
  release.Set();
  ASSERT_TRUE(threads.WaitForNone(5000)) << "the threads never ended";
  // What the thread held is gone by the time it no longer counts.
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(threads.WaitForNone(0)) << "a wait for none with none running did not end at once";
}

TEST(Events, AutoResetReleasesOneWaitPerSet) {
  Event e(false);
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  e.Set();  // a second set before a wait does not count twice
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
  Event initially(false, true);
  EXPECT_TRUE(initially.Wait(0));
  EXPECT_FALSE(initially.Wait(0));
}

TEST(Events, ManualResetStaysSetUntilReset) {
  Event e(true);
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
}

TEST(Events, SetFromAnotherThreadWakesARealWait) {
  Event e(false);
  ASSERT_TRUE(StartThread([&] {
    Sleep(30);
    e.Set();
  }));
  EXPECT_TRUE(e.Wait(10000)) << "the event set by the worker never woke the wait";
}

TEST(Events, TimedWaitEndsOnTheVirtualClock) {
  VirtualClock clock;
  Event e(false);
  std::atomic<int> result{-1};
  ASSERT_TRUE(StartThread([&] { result = e.Wait(1000) ? 1 : 0; }));
  clock.Advance(999);
  EXPECT_EQ(result.load(), -1) << "the wait ended before its time-out";
  clock.Advance(1);
  EXPECT_EQ(result.load(), 0) << "Advance returned before the timed-out waiter ran";
}

TEST(Events, SetBeforeTheTimeOutIsNotLostOnTheVirtualClock) {
  VirtualClock clock;
  Event go(false);
  Event answered(false);
  std::atomic<int> result{-1};
  ASSERT_TRUE(StartThread([&] {
    result = go.Wait(1000) ? 1 : 0;
    answered.Set();
  }));
  clock.Advance(500);
  go.Set();
  // A wait on the test thread drives the virtual clock itself.
  ASSERT_TRUE(answered.Wait(INFINITE));
  EXPECT_EQ(result.load(), 1);
}

TEST(VirtualClockTest, AdvanceReturnsAfterWokenThreadsRanToTheirNextWait) {
  VirtualClock clock;
  std::atomic<int> ticks{0};
  std::atomic<bool> stop{false};
  Event ended(true);
  // Started right before Advance: the thread counts until its first wait.
  ASSERT_TRUE(StartThread([&] {
    while (!stop) {
      Sleep(100);
      ++ticks;
    }
    ended.Set();
  }));
  clock.Advance(99);
  EXPECT_EQ(ticks.load(), 0);
  clock.Advance(1);
  EXPECT_EQ(ticks.load(), 1);
  clock.Advance(350);
  EXPECT_EQ(ticks.load(), 4);
  stop = true;
  clock.Advance(100);
  EXPECT_TRUE(ended.Wait(0)) << "Advance returned before the woken thread ended";
}

TEST(VirtualClockTest, EqualDeadlinesWakeInArrivalOrder) {
  VirtualClock clock;
  std::mutex m;
  std::vector<int> order;
  const std::uint64_t deadline = clock.Now() + 100;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(StartThread([&, i] {
      std::mutex local;
      std::condition_variable cv;
      std::unique_lock<std::mutex> lock(local);
      WaitUntil(lock, cv, deadline, [] { return false; });
      std::lock_guard<std::mutex> g(m);
      order.push_back(i);
    }));
    clock.Advance(0);  // each thread is waiting before the next one starts
  }
  clock.Advance(100);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// The test thread's own sleep moves the clock event by event: a thread due
// on the way wakes at its own time, and the sleep ends at its deadline. (Its
// real-time cost is a figure of bench/platform.)
TEST(VirtualClockTest, SleepOnTheTestThreadAdvancesTheClockItself) {
  VirtualClock clock;
  const std::uint64_t start = clock.Now();
  std::atomic<std::uint64_t> wokeAt{0};
  Event asleep(true);
  ASSERT_TRUE(StartThread([&] {
    asleep.Set();
    Sleep(10000);
    wokeAt = clock.Now();
  }));
  ASSERT_TRUE(asleep.Wait(INFINITE));
  clock.Advance(0);  // the thread is in its sleep
  Sleep(30000);
  EXPECT_EQ(clock.Now(), start + 30000);
  EXPECT_EQ(wokeAt.load(), start + 10000) << "the thread due on the way did not wake at its time";
}

TEST(VirtualClockTest, RunUntilIdleStopsWhenNoDeadlineIsLeft) {
  VirtualClock clock;
  std::uint64_t start = clock.Now();
  std::atomic<int> steps{0};
  ASSERT_TRUE(StartThread([&] {
    for (int i = 0; i < 3; ++i) {
      Sleep(1000);
      ++steps;
    }
  }));
  clock.RunUntilIdle();
  EXPECT_EQ(steps.load(), 3);
  EXPECT_EQ(clock.Now(), start + 3000);
}

TEST(CriticalSections, AreRecursive) {
  CriticalSection cs;
  cs.Enter();
  cs.Enter();
  std::atomic<bool> got{true};
  std::thread other([&] { got = cs.TryEnter(); });
  other.join();
  EXPECT_FALSE(got.load());
  cs.Leave();
  cs.Leave();
  std::thread again([&] {
    got = cs.TryEnter();
    if (got) cs.Leave();
  });
  again.join();
  EXPECT_TRUE(got.load());
}

}  // namespace
}  // namespace platform
