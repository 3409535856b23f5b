// Threads, events and critical sections. Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

enum class ThreadPriority { Normal, Highest };

// Starts a detached thread. Returns false when the thread could not start.
// The function runs with exceptions contained: one that escapes is written to
// the debug output and ends that thread only. The priority is a hint; raising
// it needs privileges on Linux, so without them it has no effect. Threads
// started here are the ones VirtualClock::Advance waits for (clock.h): a
// thread that blocks outside the clock (poll, join) wraps that block in
// OffClockWait.
bool StartThread(std::function<void()> fn, ThreadPriority priority = ThreadPriority::Normal);

// The threads of one kind that their starter may have to wait for (a test
// before it closes what they use, a program before it ends): each is counted
// before it exists, so a wait for none never misses one, and uncounted when
// its function has returned. Make one with `new` and never destroy it when
// its threads may outlive the static destructors.
class CountedThreads {
 public:
  // StartThread, counted; false (nothing counted) when it could not start.
  // Whatever fn holds is released before the count drops: after it, the
  // thread touches nothing of the program's.
  bool Start(std::function<void()> fn, ThreadPriority priority = ThreadPriority::Normal);
  // Waits up to timeoutMs of the platform clock until none of them runs;
  // false when one still does.
  bool WaitForNone(std::uint32_t timeoutMs);

 private:
  void Ended();

  std::mutex mutex_;
  std::condition_variable ended_;
  int live_ = 0;  // guarded by mutex_
};

// An unnamed event, auto-reset or manual-reset, waited on the platform clock.
// Set wakes the waiters through NotifyWaiters, so on the virtual clock
// Advance also waits for a StartThread thread that a Set woke. An auto-reset
// event releases one wait per Set; a Set while already set counts once.
class Event {
 public:
  explicit Event(bool manualReset, bool initiallySet = false);
  void Set();
  void Reset();
  // True when signalled within timeoutMs (INFINITE waits without limit).
  bool Wait(std::uint32_t timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;  // guarded by mutex_
};

// Recursive critical section.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }
  // Lockable, for std::lock_guard / std::unique_lock.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace platform
