/*
 * Checks setting and reading the local time, converting it to and from file time, and the
 * millisecond tick. The DeviceClock tests run in a temporary root because the time that is set is
 * shared through dev/clock below it. Make builds the inputs and Show turns results into one
 * comparable string. Where exact times matter a VirtualClock is in scope, and time then moves by
 * the milliseconds given to Advance. The last test checks that Advance hands an event from thread
 * to thread without stalling.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>
#include <filesystem>
#include <string>

#include "platform/core/thread.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace platform {
namespace {

using DeviceClock = testing_support::TempRootTest;

// Takes values without checking them, so that month 13 or day 0 reaches the code under test. The
// day of the week is not set.
SystemTime Make(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  SystemTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(mo);
  t.day = static_cast<std::uint16_t>(d);
  t.hour = static_cast<std::uint16_t>(h);
  t.minute = static_cast<std::uint16_t>(mi);
  t.second = static_cast<std::uint16_t>(s);
  t.milliseconds = static_cast<std::uint16_t>(ms);
  return t;
}

// Gives for example "31.12.2024 23:59:30.250 wd2", where Sunday is wd0. The first 16 characters
// reach down to the minute, which one test relies on.
std::string Show(const SystemTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d.%03d wd%d", t.day, t.month, t.year,
                t.hour, t.minute, t.second, t.milliseconds, t.dayOfWeek);
  return buf;
}

// The years 1600 and 30828 lie just outside the accepted range. 2100 is no leap year because it
// divides by 100 but not by 400, while 2000 divides by both.
TEST_F(DeviceClock, RefusesDatesAndTimesThatDoNotExist) {
  const struct {
    const char* what;
    SystemTime t;
    bool accepted;
  } cases[] = {
      {"31.02.2024", Make(2024, 2, 31, 12, 0, 0), false},
      {"30.02.2024", Make(2024, 2, 30, 12, 0, 0), false},
      {"29.02.2023", Make(2023, 2, 29, 12, 0, 0), false},
      {"29.02.2024 (leap year)", Make(2024, 2, 29, 12, 0, 0), true},
      {"29.02.2000 (leap century)", Make(2000, 2, 29, 12, 0, 0), true},
      {"29.02.2100 (no leap century)", Make(2100, 2, 29, 12, 0, 0), false},
      {"31.04.2024", Make(2024, 4, 31, 12, 0, 0), false},
      {"39.02.2024", Make(2024, 2, 39, 12, 0, 0), false},
      {"15.19.2024", Make(2024, 19, 15, 12, 0, 0), false},
      {"month 13", Make(2024, 13, 1, 12, 0, 0), false},
      {"month 0", Make(2024, 0, 1, 12, 0, 0), false},
      {"day 0", Make(2024, 1, 0, 12, 0, 0), false},
      {"24:00:00", Make(2024, 1, 1, 24, 0, 0), false},
      {"28:00:00", Make(2024, 1, 1, 28, 0, 0), false},
      {"12:60:00", Make(2024, 1, 1, 12, 60, 0), false},
      {"12:00:60", Make(2024, 1, 1, 12, 0, 60), false},
      {"ms 1000", Make(2024, 1, 1, 12, 0, 0, 1000), false},
      {"year 1600", Make(1600, 1, 1, 0, 0, 0), false},
      {"year 30828", Make(30828, 1, 1, 0, 0, 0), false},
      {"31.12.2024 23:59:59.999", Make(2024, 12, 31, 23, 59, 59, 999), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetLocalTime(c.t), c.accepted) << c.what;
  }
}

TEST_F(DeviceClock, RefusedTimeLeavesTheClockAlone) {
  // Sets a year unlike that of the refused time, so that even a partly applied date would show.
  ASSERT_TRUE(SetLocalTime(Make(2030, 6, 15, 10, 0, 0)));
  ASSERT_FALSE(SetLocalTime(Make(2024, 2, 31, 10, 0, 0)));
  SystemTime now = GetLocalTime();
  EXPECT_EQ(now.year, 2030);
  EXPECT_EQ(now.month, 6);
  EXPECT_EQ(now.day, 15);
}

TEST_F(DeviceClock, SetTimeIsSeenByAnotherProcessOfTheRoot) {
  ASSERT_TRUE(SetLocalTime(Make(2031, 3, 7, 8, 30, 0)));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/dev/clock"));
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  testing_support::ChildGuard guard(child);
  if (child == 0) {
    SystemTime t = GetLocalTime();
    std::string s = Show(t);
    (void)!write(pipeFds[1], s.data(), s.size());
    // Leaves without running destructors, so the child neither removes the temporary root nor goes
    // on with the parent's tests.
    _exit(0);
  }
  // The parent gives up its write end; otherwise read would wait forever if the child ended
  // without writing.
  close(pipeFds[1]);
  char buf[64] = {};
  ssize_t n = read(pipeFds[0], buf, sizeof buf - 1);
  close(pipeFds[0]);
  int status = 0;
  guard.Wait(&status);
  ASSERT_GT(n, 0) << "the second process reported no time";
  // Same minute; 07.03.2031 is a Friday.
  EXPECT_EQ(std::string(buf).substr(0, 16), "07.03.2031 08:30");
  EXPECT_NE(std::string(buf).find("wd5"), std::string::npos) << buf;
}

TEST_F(DeviceClock, LocalTimeRunsOnWithTheVirtualClock) {
  // Created before the time is set, so that no real time slips into the exact comparisons. Adding
  // 45 s to 23:59:30.250 crosses midnight and the year's end: 00:00:15.250, from Tuesday to
  // Wednesday.
  VirtualClock clock;
  ASSERT_TRUE(SetLocalTime(Make(2024, 12, 31, 23, 59, 30, 250)));
  EXPECT_EQ(Show(GetLocalTime()), "31.12.2024 23:59:30.250 wd2");
  clock.Advance(45000);
  EXPECT_EQ(Show(GetLocalTime()), "01.01.2025 00:00:15.250 wd3");
}

// File time counts steps of 100 ns from the start of 1601. One minute and 15.5 s is 75.5 times
// 10,000,000, which gives 755000000.
TEST(FileTime, ConvertsBothWays) {
  const struct {
    SystemTime t;
    std::uint64_t fileTime;
    const char* shown;
  } cases[] = {
      {Make(1601, 1, 1, 0, 0, 0), 0, "01.01.1601 00:00:00.000 wd1"},
      {Make(1601, 1, 1, 0, 1, 15, 500), 755000000, "01.01.1601 00:01:15.500 wd1"},
      {Make(1970, 1, 1, 0, 0, 0), 116444736000000000ULL, "01.01.1970 00:00:00.000 wd4"},
      {Make(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ULL, "29.02.2024 12:34:56.789 wd4"},
  };
  for (const auto& c : cases) {
    // Starts at 1 because the first case expects 0; an output that was never written would
    // otherwise pass.
    std::uint64_t ft = 1;
    ASSERT_TRUE(SystemTimeToFileTime(c.t, &ft)) << c.shown;
    EXPECT_EQ(ft, c.fileTime) << c.shown;
    SystemTime back;
    ASSERT_TRUE(FileTimeToSystemTime(c.fileTime, &back)) << c.shown;
    EXPECT_EQ(Show(back), c.shown);
  }
}

TEST(FileTime, InvalidInputFailsAndLeavesTheOutputAlone) {
  std::uint64_t ft = 1234;
  EXPECT_FALSE(SystemTimeToFileTime(Make(2024, 0, 1, 0, 0, 0), &ft));
  EXPECT_FALSE(SystemTimeToFileTime(Make(2024, 2, 30, 0, 0, 0), &ft));
  EXPECT_EQ(ft, 1234u);

  SystemTime t = Make(2000, 1, 2, 3, 4, 5, 6);
  EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ULL, &t));  // negative as a signed count
  // Wraps to a huge unsigned value that, read as signed, is one millisecond before 1601.
  EXPECT_FALSE(FileTimeToSystemTime(static_cast<std::uint64_t>(-10000), &t));
  EXPECT_EQ(Show(t), "02.01.2000 03:04:05.006 wd0");
}

TEST(Tick, TickIsTheLowWordOfTheMonotonicClock) {
  VirtualClock clock;
  std::uint64_t start = clock.Now();
  // Move to just before a 32-bit wrap and across it.
  std::uint64_t toWrap = 0x100000000ULL - (start & 0xFFFFFFFFULL) - 5;
  clock.Advance(toWrap);
  std::uint32_t before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFFFBu);
  clock.Advance(10);
  std::uint32_t after = GetTickCount();
  EXPECT_EQ(after, 5u);
  // Unsigned subtraction across the wrap still gives the true distance: 5 - 0xFFFFFFFB is 10.
  EXPECT_EQ(static_cast<std::int32_t>(after - before), 10);
  EXPECT_EQ(MonotonicMs(), start + toWrap + 10);
}

TEST(Tick, RealClockNeverFallsBehindTheVirtualTimeReached) {
  std::uint64_t reached;
  {
    VirtualClock clock;
    clock.Advance(3600000);
    reached = clock.Now();
  }
  // The virtual clock is gone here after running an hour ahead, and the monotonic time may not
  // drop back behind it.
  EXPECT_GE(MonotonicMs(), reached);
  std::uint64_t t0 = MonotonicMs();
  Sleep(20);
  EXPECT_GE(MonotonicMs(), t0 + 20);
}

// Threads that queue for one auto-reset event, each holding it across a
// sleep: every Set marks all of them busy, and the ones that lose the event
// used to stay busy while waiting again, so Advance waited the 5 s stall
// limit for each hand-over.
TEST(VirtualClockTest, ThreadsQueuedOnAnEventDoNotHoldUpAdvance) {
  VirtualClock clock;
  constexpr int kThreads = 4;
  // Starts out set, so one thread passes at once and the others queue. Each holds the event for
  // 100 ms before setting it again, which makes the finishing times 100, 200, 300 and 400.
  Event gate(false, true);
  std::mutex m;
  std::vector<std::uint64_t> done;  // guarded by m
  const std::uint64_t start = clock.Now();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(StartThread([&] {
      gate.Wait(INFINITE);
      Sleep(100);
      {
        std::lock_guard<std::mutex> g(m);
        done.push_back(clock.Now() - start);
      }
      gate.Set();
    }));
  }
  // Advance says on stderr when it gives up waiting for a thread that made
  // no progress: the sign that it waited out the stall limit.
  testing::internal::CaptureStderr();
  // Exactly the 400 ms that the four turns need, so the last thread is due at the very end of the
  // advance.
  clock.Advance(kThreads * 100);
  const std::string stalls = testing::internal::GetCapturedStderr();
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(done, (std::vector<std::uint64_t>{100, 200, 300, 400}));
  EXPECT_EQ(stalls.find("no longer waiting"), std::string::npos)
      << "Advance waited for threads that were back in their wait for the event: " << stalls;
}

}  // namespace
}  // namespace platform
