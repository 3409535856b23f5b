/*
 * Tests one-shot and periodic timers by moving a virtual clock forward by hand and checking which
 * callbacks ran, when and in what order. In the fixture, Arm registers a callback that goes
 * through Record, which stores each firing under mu_ because callbacks run on other threads; the
 * tests read the list back once Advance has returned. Ids collected in armed_ let TearDown kill
 * what is still armed. The two tests at the end do without the fixture: one checks the arguments
 * that are refused, the other waits on real time.
 */
#include "platform/timers/timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "tests/support/temp_root.h"

namespace platform {
namespace {

// Timers on the virtual clock, with a record of every firing: which timer,
// at what virtual time (relative to the start), on which thread.
class Timers : public testing_support::TempRootTest {
 protected:
  struct Firing {
    std::string name;
    std::uint64_t at;
    std::thread::id thread;
  };

  // Kills come first, while the fixture members that Record uses still exist. Ids of timers that
  // have already fired may stay in the list, since killing a stale id has no effect.
  void TearDown() override {
    for (TimerId id : armed_) TimeKillEvent(id);
    testing_support::TempRootTest::TearDown();
  }

  TimerId Arm(std::uint32_t delay, TimerKind kind, const std::string& name) {
    TimerId id = TimeSetEvent(delay, 1, [this, name](TimerId) { Record(name); }, kind);
    armed_.push_back(id);
    return id;
  }

  void Record(const std::string& name) {
    std::lock_guard<std::mutex> g(mu_);
    fired_.push_back({name, clock_.Now() - start_, std::this_thread::get_id()});
  }

  std::vector<std::string> FiredNames() {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::string> out;
    for (const auto& f : fired_) out.push_back(f.name);
    return out;
  }

  std::vector<std::uint64_t> FiredTimes() {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::uint64_t> out;
    for (const auto& f : fired_) out.push_back(f.at);
    return out;
  }

  VirtualClock clock_;
  // Reads clock_ in its initialiser, so it must stay declared after clock_: members are
  // initialised in declaration order.
  const std::uint64_t start_ = clock_.Now();
  std::mutex mu_;
  std::vector<Firing> fired_;
  std::vector<TimerId> armed_;
};

using Names = std::vector<std::string>;
using Times = std::vector<std::uint64_t>;

TEST_F(Timers, OneShotFiresOnceAtItsDueTimeOnAnotherThread) {
  ASSERT_NE(Arm(100, TimerKind::OneShot, "a"), 0u);
  // One unit short of the due time, so an early firing shows up here; the next step lands on 100
  // exactly.
  clock_.Advance(99);
  EXPECT_EQ(FiredNames(), Names{});
  clock_.Advance(1);
  EXPECT_EQ(FiredTimes(), Times{100});
  clock_.Advance(1000);
  // Stops the test unless there is exactly one firing, which also keeps the fired_[0] below in
  // range.
  ASSERT_EQ(FiredTimes(), Times{100});
  EXPECT_NE(fired_[0].thread, std::this_thread::get_id());
}

TEST_F(Timers, PeriodicKeepsItsCadenceUntilKilled) {
  TimerId id = Arm(500, TimerKind::Periodic, "blink");
  // One advance spans five periods with 100 left over. Each firing must carry its own due time,
  // not 2600, so the clock has to stop at every due time on the way.
  clock_.Advance(2600);
  EXPECT_EQ(FiredTimes(), (Times{500, 1000, 1500, 2000, 2500}));
  TimeKillEvent(id);
  clock_.Advance(5000);
  EXPECT_EQ(FiredTimes().size(), 5u) << "a killed periodic timer fired again";
}

TEST_F(Timers, EqualDueTimesFireInArmingOrder) {
  Arm(300, TimerKind::OneShot, "late");
  Arm(200, TimerKind::OneShot, "first-200");
  Arm(200, TimerKind::OneShot, "second-200");
  Arm(100, TimerKind::OneShot, "early");
  Arm(200, TimerKind::OneShot, "third-200");
  clock_.Advance(1000);
  // Due time decides first and arming order breaks the tie: the three timers due at 200 keep their
  // order although others were armed before and between them.
  EXPECT_EQ(FiredNames(), (Names{"early", "first-200", "second-200", "third-200", "late"}));
  EXPECT_EQ(FiredTimes(), (Times{100, 200, 200, 200, 300}));
}

TEST_F(Timers, KillFromInsideItsOwnCallbackStopsIt) {
  std::atomic<int> count{0};
  TimerId id = TimeSetEvent(
      200, 1,
      [&](TimerId self) {
        // The third firing, at 600, kills the timer. Without that the advance to 2000 would count
        // 10.
        if (++count == 3) TimeKillEvent(self);
      },
      TimerKind::Periodic);
  armed_.push_back(id);
  clock_.Advance(2000);
  EXPECT_EQ(count.load(), 3);
}

TEST_F(Timers, OneShotThatReArmsItselfMakesAChainOfNewIds) {
  std::vector<TimerId> ids;
  // A named std::function rather than an auto lambda, because the body has to pass itself on to
  // the next TimeSetEvent.
  std::function<void(TimerId)> tick = [&](TimerId self) {
    Record("tick");
    // Taken only after Record has returned: Record locks the same mutex, which is not recursive.
    std::lock_guard<std::mutex> g(mu_);
    ids.push_back(self);
    // The fifth call finds ids.size() at 5 and arms nothing, so the chain ends at 1000 although
    // the clock runs on to 5000.
    if (ids.size() < 5) armed_.push_back(TimeSetEvent(200, 1, tick, TimerKind::OneShot));
  };
  armed_.push_back(TimeSetEvent(200, 1, tick, TimerKind::OneShot));
  clock_.Advance(5000);
  EXPECT_EQ(FiredTimes(), (Times{200, 400, 600, 800, 1000}));
  ASSERT_EQ(ids.size(), 5u);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]) << "an id was reused";
}

TEST_F(Timers, KillingAStaleIdNeverHitsANewTimer) {
  TimerId old = Arm(100, TimerKind::OneShot, "old");
  clock_.Advance(100);
  TimerId fresh = Arm(100, TimerKind::OneShot, "fresh");
  EXPECT_NE(fresh, old);
  EXPECT_EQ(TimeKillEvent(old), 0u);  // already fired
  EXPECT_EQ(TimeKillEvent(old), 0u);
  // 0 is what TimeSetEvent returns when it refuses a timer, so a caller may pass such a result on
  // to the kill.
  EXPECT_EQ(TimeKillEvent(0), 0u);
  EXPECT_EQ(TimeKillEvent(0xFFFFFFFFu), 0u);
  clock_.Advance(100);
  // That "fresh" still fired shows that none of the four kills above reached it.
  EXPECT_EQ(FiredNames(), (Names{"old", "fresh"}));
}

TEST_F(Timers, AdvanceReturnsAfterTheWokenCallbacksRan) {
  std::atomic<int> stage{0};
  armed_.push_back(TimeSetEvent(
      100, 1,
      [&](TimerId) {
        stage = 1;
        Sleep(50);  // a wait on the clock inside the callback
        stage = 2;
      },
      TimerKind::OneShot));
  // Returns with the callback asleep from 100 to 150. The next advance stops at 149, still inside
  // the sleep, and the last one reaches 150 and lets the callback finish.
  clock_.Advance(100);
  EXPECT_EQ(stage.load(), 1) << "Advance returned before the callback reached its sleep";
  clock_.Advance(49);
  EXPECT_EQ(stage.load(), 1);
  clock_.Advance(1);
  EXPECT_EQ(stage.load(), 2) << "Advance returned before the callback finished";
}

TEST_F(Timers, ABlockedCallbackDelaysNeitherOtherTimersNorKills) {
  std::atomic<bool> slowDone{false};
  TimerId slow = TimeSetEvent(
      100, 1,
      [&](TimerId) {
        Sleep(3000);  // like a stop waiting for its acknowledgements
        slowDone = true;
      },
      TimerKind::OneShot);
  armed_.push_back(slow);
  Arm(200, TimerKind::Periodic, "poll");
  // The slow callback sleeps from 100 to 3100. Polling must keep its 200 cadence meanwhile, so one
  // callback's wait may not hold up the others.
  clock_.Advance(1000);
  EXPECT_EQ(FiredTimes(), (Times{200, 400, 600, 800, 1000}));
  EXPECT_FALSE(slowDone.load());
  // Killing the timer whose callback is blocked returns at once.
  EXPECT_EQ(TimeKillEvent(slow), 0u);
  // 1000 + 2100 = 3100, exactly the end of the sleep.
  clock_.Advance(2100);
  EXPECT_TRUE(slowDone.load()) << "the blocked callback never finished its sleep";
}

TEST_F(Timers, NoFiringStartsOnceKillHasReturned) {
  // A periodic timer killed from the test thread while its callback runs:
  // the running callback ends normally, and no firing follows.
  Event inside(false);
  Event release(false);
  std::atomic<int> count{0};
  TimerId id = TimeSetEvent(
      100, 1,
      [&](TimerId) {
        ++count;
        inside.Set();
        release.Wait(INFINITE);
      },
      TimerKind::Periodic);
  armed_.push_back(id);
  clock_.Advance(100);
  // A zero timeout only polls: the callback must already have started by the time Advance
  // returned.
  ASSERT_TRUE(inside.Wait(0)) << "the first firing never started";
  // The callback is still blocked in release.Wait here. If the kill waited for it to end, the Set
  // on the next line would never be reached and the test would hang.
  TimeKillEvent(id);
  release.Set();
  // Room for ten more periods, so a timer that survived the kill would raise the count.
  clock_.Advance(1000);
  EXPECT_EQ(count.load(), 1);
}

TEST_F(Timers, ACallbackThatThrowsDoesNotStopTheTimers) {
  armed_.push_back(TimeSetEvent(
      100, 1, [](TimerId) { throw std::runtime_error("callback failure"); }, TimerKind::OneShot));
  // Due after the throwing callback, so it fires only if the exception did not bring the timers
  // down.
  Arm(200, TimerKind::OneShot, "after");
  clock_.Advance(300);
  EXPECT_EQ(FiredNames(), Names{"after"});
  EXPECT_NE(ReadFile(root_ + "/dev/debug.log").find("callback failure"), std::string::npos);
}

TEST(TimersArming, RefusesWhatCannotFire) {
  EXPECT_EQ(TimeSetEvent(100, 1, TimerCallback(), TimerKind::OneShot), 0u);
  // A period of 0 would never move the next due time past the last one.
  EXPECT_EQ(TimeSetEvent(0, 1, [](TimerId) {}, TimerKind::Periodic), 0u);
  EXPECT_EQ(TimeBeginPeriod(1), 0u);
  EXPECT_EQ(TimeEndPeriod(1), 0u);
}

TEST(TimersRealTime, OneShotFiresOnATimerThread) {
  Event fired(true);
  std::atomic<std::uint64_t> firedAt{0};
  // Needs no atomic: the callback writes it before fired.Set(), and the test reads it only after
  // the wait has succeeded.
  std::thread::id callbackThread;
  // Read before arming, so that the 50 ms are counted from no later than the real start: with 1000
  // here, a firing at 1049 is early.
  const std::uint64_t armedAt = MonotonicMs();
  TimerId id = TimeSetEvent(
      50, 1,
      [&](TimerId) {
        callbackThread = std::this_thread::get_id();
        firedAt = MonotonicMs();
        fired.Set();
      },
      TimerKind::OneShot);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(fired.Wait(10000)) << "the 50 ms timer never fired within 10 s";
  EXPECT_GE(firedAt.load(), armedAt + 50) << "the timer fired early";
  EXPECT_NE(callbackThread, std::this_thread::get_id());
}

}  // namespace
}  // namespace platform
