/*
 * Runs functions on detached threads and lets callers wait, by the platform clock, for a count of
 * them to reach zero or for a flag to be set. The starter registers a thread record, the new
 * thread attaches to it, and it is unregistered once the function has ended or the start has
 * failed. Counted threads wrap their function in another that lowers the count after it returns.
 * Both waits pair a value under a mutex with a condition variable, notified while that mutex is
 * held.
 */
#include "platform/core/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/clock_internal.h"
#include "platform/core/debug.h"

namespace platform {
namespace {

void ApplyPriority(ThreadPriority priority) {
  if (priority != ThreadPriority::Highest) return;
  // Raising a thread's priority needs privileges on Linux; without them the
  // thread runs at normal priority, which the callers accept.
  pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -10);
}

}  // namespace

bool StartThread(std::function<void()> fn, ThreadPriority priority) {
  if (!fn) return false;
  detail::ThreadRecord* record = detail::RegisterThread();
  try {
    std::thread t([record, priority, fn = std::move(fn)]() mutable {
      detail::AttachThread(record);
      ApplyPriority(priority);
      try {
        fn();
      } catch (const std::exception& e) {
        DebugOutA(std::string("Thread ended by an exception: ") + e.what() + "\n");
      } catch (...) {
        DebugOutA("Thread ended by an exception.\n");
      }
      // The function (and what it captured) is gone before the clock hears
      // that the thread ended.
      fn = nullptr;
      detail::UnregisterThread(record);
    });
    t.detach();
    return true;
  } catch (const std::system_error&) {
    detail::UnregisterThread(record);
    return false;
  }
}

bool CountedThreads::Start(std::function<void()> fn, ThreadPriority priority) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Raised before the start, so a quick thread cannot lower the count first; a failed start
    // takes it back through Ended.
    ++live_;
  }
  const bool started = StartThread(
      [this, fn = std::move(fn)]() mutable {
        fn();
        fn = nullptr;
        Ended();
      },
      priority);
  if (!started) Ended();
  return started;
}

bool CountedThreads::WaitForNone(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return WaitUntil(lock, ended_, MonotonicMs() + timeoutMs, [this] { return live_ == 0; });
}

void CountedThreads::Ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  --live_;
  NotifyWaiters(ended_);
}

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  NotifyWaiters(cv_);
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool Event::Wait(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // INFINITE becomes the largest deadline, because adding it to the clock would give a finite one.
  const std::uint64_t deadline = timeoutMs == INFINITE ? UINT64_MAX : MonotonicMs() + timeoutMs;
  if (!WaitUntil(lock, cv_, deadline, [this] { return set_; })) return false;
  // Cleared under the same lock that saw it set, so one Set releases one waiter.
  if (!manual_) set_ = false;
  return true;
}

}  // namespace platform
