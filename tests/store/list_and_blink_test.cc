// The name counts and the result blink on the virtual clock, through the
// shell's indicator operations and straight on the GPIO pins.
#include "store/list_and_blink.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "tests/store/store_fixture.h"

namespace {

// Blinks are started on a virtual clock, and what reaches the indicator is checked either as
// events noted through shell hooks or as GPIO pin levels. The hooks append to the fixture's event
// list with the time since start_, and the tests read a copy of it after advancing the clock, so
// no real time has to pass. The hooks point into the fixture and use its clock, so a blink has to
// run out and the hooks have to go before the clock does.
class BlinkTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock_.emplace();
    start_ = clock_->Now();
  }
  void TearDown() override {
    StopLedBlink();
    // This must come before the hooks and the clock are removed, because a tick still pending
    // would use both.
    clock_->Advance(1000);  // lets a pending tick end its chain
    SetShellAccess({});
    clock_.reset();
    StoreTest::TearDown();
  }

  // The indicator through the shell's operations, as (ms since start, on).
  void UseIndicatorHooks() {
    ShellAccess access;
    access.measurementRunning = [this] { return running_.load(); };
    access.setIndicatorOn = [this](int type) { Note(type, true); };
    access.setIndicatorOff = [this](int type) { Note(type, false); };
    SetShellAccess(access);
  }
  void Note(int type, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({static_cast<int>(clock_->Now() - start_), on});
    types_.push_back(type);
  }
  // Returns a copy, so a test can inspect it without holding the lock.
  std::vector<std::pair<int, bool>> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Checks at most count events and stops early on a shorter list, so a missing event has to be
  // caught by the caller. Which state comes first is left open; only the change from one event to
  // the next counts.
  static void ExpectAlternatingEvery500(const std::vector<std::pair<int, bool>>& events,
                                        std::size_t count) {
    for (std::size_t i = 0; i < count && i < events.size(); ++i) {
      EXPECT_EQ(events[i].first, 500 * static_cast<int>(i + 1)) << i;
      if (i > 0) {
        EXPECT_NE(events[i].second, events[i - 1].second) << i;
      }
    }
  }

  std::optional<platform::VirtualClock> clock_;
  std::uint64_t start_ = 0;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::vector<std::pair<int, bool>> events_;  // guarded by mutex_
  std::vector<int> types_;                    // guarded by mutex_
};

// Ticks 1 to 21 toggle the indicator at 500 to 10500 ms, and the one at 11000 ms switches it off,
// which makes 22 events. Advancing to 15000 ms shows that nothing follows.
TEST_F(BlinkTest, BlinksTwentyOneTicksAndEndsOff) {
  UseIndicatorHooks();
  StartLedBlink();
  clock_->Advance(15000);
  auto events = Events();
  ASSERT_EQ(events.size(), 22u);
  ExpectAlternatingEvery500(events, 21);
  EXPECT_EQ(events.back(), std::make_pair(11000, false));
  EXPECT_EQ(std::set<int>(types_.begin(), types_.end()), std::set<int>{2});
}

TEST_F(BlinkTest, ARunningMeasurementOrAStopEndsItAtTheNextTick) {
  for (bool byStop : {false, true}) {
    SCOPED_TRACE(byStop ? "stopped" : "measurement started");
    UseIndicatorHooks();
    { std::lock_guard<std::mutex> lock(mutex_); events_.clear(); }
    // The first pass leaves this true, which would end the second blink at its first tick.
    running_ = false;
    // The clock runs on between passes: without a new start the second pass would see its first
    // tick at 7200 ms instead of 500.
    start_ = clock_->Now();
    StartLedBlink();
    // Ticks fall at 500, 1000 and 1500 ms, so the next one is pending for 2000 ms.
    clock_->Advance(1700);  // three ticks
    if (byStop) {
      StopLedBlink();
    } else {
      running_ = true;
    }
    clock_->Advance(5000);
    auto events = Events();
    ExpectAlternatingEvery500(events, 3);
    std::vector<std::pair<int, bool>> tail(events.begin() + 3, events.end());
    if (byStop) {
      // Off at once, and the pending tick only switches it off again.
      EXPECT_EQ(tail, (std::vector<std::pair<int, bool>>{{1700, false}, {2000, false}}));
    } else {
      EXPECT_EQ(tail, (std::vector<std::pair<int, bool>>{{2000, false}}));
    }
  }
}

TEST_F(BlinkTest, WithoutTheShellsOperationsTheIndicatorPinIsDriven) {
  for (bool ceddk : {false, true}) {
    SCOPED_TRACE(ceddk ? "CEDDK" : "Q57");
    platform::SetCeddkHardware(ceddk);
    std::uint32_t pin = ceddk ? 102 : 133;
    StartLedBlink();
    bool sawOn = false;
    // Successive ticks alternate, so one of two must drive the pin high, whichever state comes
    // first.
    for (int tick = 0; tick < 2; ++tick) {
      clock_->Advance(500);
      sawOn = sawOn || platform::GetPinLevel(pin) == 1;
    }
    EXPECT_TRUE(sawOn) << "pin " << pin << " never went high";
    StopLedBlink();
    EXPECT_EQ(platform::GetPinLevel(pin), 0);
    // Runs out the pending tick before the next pass changes the hardware and starts another
    // blink.
    clock_->Advance(1000);
  }
  platform::SetCeddkHardware(false);
}

}  // namespace
