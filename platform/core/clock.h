// The platform clock: monotonic tick, sleep, local time with the device clock,
// and the virtual clock that unit tests drive.
//
// Every wait in the platform (Sleep, events, multimedia timers, window timers)
// goes through WaitUntil, so that a test that installs the virtual clock runs
// timing-heavy logic without waiting. Out of process the real clock is used.
// All operations are safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

// Milliseconds of the monotonic clock; wraps at 2^32 (compare deadlines as a
// signed 32-bit difference).
std::uint32_t GetTickCount();
// The same clock as a 64-bit count that never wraps.
std::uint64_t MonotonicMs();
// The host's CLOCK_MONOTONIC in ms, never the virtual clock: for waits on a
// descriptor, which the virtual clock cannot wake, and for times that other
// processes compare. Its origin differs from MonotonicMs'.
std::uint64_t HostMonotonicMs();
// The time that starts every line of the device's logs (dev/debug.log,
// dev/gpio.log, dev/sound.log): HostMonotonicMs, so that the three logs and
// those of other processes on the machine line up on one clock, also while a
// test runs the virtual clock.
inline std::uint64_t LogTimeMs() { return HostMonotonicMs(); }

void Sleep(std::uint32_t ms);

// Blocks until pred() is true or the clock reaches deadlineMs (a MonotonicMs
// value; UINT64_MAX waits without limit). `lock` holds `mutex` and guards what
// pred reads; whoever makes pred true notifies `cv`. Returns pred().
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::uint64_t deadlineMs, const std::function<bool()>& pred);

struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// Host time plus the device-clock offset kept under the device root, so that
// every process of one root sees the same clock.
SystemTime GetLocalTime();
// Refuses anything that is not a real date and time (month 1-12, an existing
// day, hour 0-23, minute and second 0-59, ms 0-999, year 1601-30827); the
// weekday is ignored. Returns whether the clock was set.
bool SetLocalTime(const SystemTime& t);

// 100 ns counts since 1601-01-01. Both fail on invalid input and leave the
// output untouched.
bool SystemTimeToFileTime(const SystemTime& t, std::uint64_t* fileTime);
bool FileTimeToSystemTime(std::uint64_t fileTime, SystemTime* t);

// Like WaitUntil, for schedulers (the timers, window timers): returns true
// when dueMs has come, false when pred() came first. On the virtual clock a
// due time that has already come is still an event of its own: the call
// waits until Advance reaches it in due order, so that every firing is one
// event and equal due times keep their order.
bool WaitForDue(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                std::uint64_t dueMs, const std::function<bool()>& pred);

// cv.notify_all(), and on the virtual clock Advance also waits for the
// threads woken this way (started by StartThread or the timers) to run to
// their next wait on the clock. Call with the waiters' mutex held, after
// making their predicate true. Event::Set uses it.
void NotifyWaiters(std::condition_variable& cv);

// Wraps a block that does not go through the clock (poll on a descriptor, a
// join, a blocking read) on a thread started by StartThread, so that Advance
// does not wait for that thread while it blocks there.
class OffClockWait {
 public:
  OffClockWait();
  ~OffClockWait() = default;
  OffClockWait(const OffClockWait&) = delete;
  OffClockWait& operator=(const OffClockWait&) = delete;
};

// The virtual clock, for unit tests in one process. While installed, the
// tick, Sleep, WaitUntil, timers and local time follow it. Advance(d) moves
// time event by event in due order (equal due times in arming order) and
// returns only after every thread it woke has run to its next wait on the
// clock, or ended. Threads count only when started through StartThread or
// the timers.
//
// Design. Every WaitUntil registers a waiter (deadline, arrival sequence,
// cv, owning thread) in one process-wide list. Threads started by
// StartThread carry a record with a "busy" mark; the clock counts busy
// threads. A thread is marked busy when it starts while the clock is
// installed, when Advance fires its deadline, and when NotifyWaiters (Event::
// Set, a timer arming or a hand-off to a delivery thread) wakes it; the mark
// clears when the thread blocks in its next clock wait (or, woken by a
// notify whose predicate another waiter took, blocks in the same wait
// again), leaves through OffClockWait, or ends. Advance repeats: wait until no thread is busy, take
// the earliest waiter due by the target (deadline, then arrival), set the
// time to its deadline and wake it. A thread that runs for 5 s of real time
// without reaching a clock wait (blocked elsewhere) stops counting, with a
// line on stderr, so a test never hangs on it.
//
// Virtual time starts where the monotonic clock stood, so deadlines taken
// before installing stay meaningful; after uninstalling, the monotonic
// clock never goes back behind the virtual time reached.
//
// A clock wait with a deadline on the thread that installed the clock (the
// test thread) advances the clock itself, event by event, until its
// predicate holds or its deadline comes, so Sleep(3200) on the test thread
// takes no real time. A wait without a deadline there only waits.
// Other threads not started by StartThread wait for Advance as they would
// in real time; Advance wakes them but does not wait for them.
//
// Constructor, destructor, Advance and RunUntilIdle are called from the
// test thread; Now from any thread. Nested instances share one clock.
class VirtualClock {
 public:
  VirtualClock();   // installs; one at a time
  ~VirtualClock();  // uninstalls; the real clock resumes
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  void Advance(std::uint64_t ms);
  // Advances until no thread waits on the clock with a deadline, or `limitMs`.
  void RunUntilIdle(std::uint64_t limitMs = 60000);
  std::uint64_t Now() const;
};

}  // namespace platform
