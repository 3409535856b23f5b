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

// The virtual clock, for unit tests in one process. While installed, the tick,
// Sleep, WaitUntil, timers and local time follow it. Advance(d) moves time
// event by event in due order (equal due times in arming order) and returns
// only after every thread it woke has run to its next wait on the clock, or
// ended. Threads count only when started through StartThread or the timers.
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
