#include "platform/core/clock.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock_internal.h"
#include "platform/core/root.h"

namespace platform {
namespace detail {

struct ThreadRecord {
  bool busy = false;  // guarded by Clock::mu
};

}  // namespace detail

namespace {

using detail::ThreadRecord;
using namespace std::chrono_literals;

constexpr std::uint64_t kForever = UINT64_MAX;
constexpr std::int64_t kMsPerDay = 86400000;
// A thread that runs this long without reaching a clock wait is taken to be
// blocked elsewhere; Advance stops waiting for it.
constexpr auto kStallLimit = 5s;

thread_local ThreadRecord* t_record = nullptr;

// One WaitUntil in progress. Lives on the waiting thread's stack; Advance
// pins it while it notifies, and the waiter does not return while pinned.
struct Waiter {
  std::uint64_t deadline = 0;
  std::uint64_t seq = 0;
  std::condition_variable* cv = nullptr;
  std::mutex* mutex = nullptr;
  ThreadRecord* record = nullptr;
  bool onVirtual = false;
  std::uint64_t generation = 0;
  std::atomic<bool> fired{false};
  int pins = 0;  // guarded by Clock::mu
};

struct Clock {
  std::mutex mu;
  std::condition_variable changed;  // busy count, pins or progress moved
  std::atomic<bool> isVirtual{false};
  std::atomic<std::uint64_t> generation{0};  // bumped at install and uninstall
  std::atomic<std::uint64_t> now{0};         // virtual time
  std::atomic<std::uint64_t> realOffset{0};  // keeps the real tick monotonic
  // The rest is guarded by mu.
  int installs = 0;
  std::thread::id installer;
  std::int64_t wallAtInstall = 0;  // local wall time, ms since 1601
  std::uint64_t nowAtInstall = 0;
  std::uint64_t seq = 0;
  std::vector<Waiter*> waiters;
  std::set<ThreadRecord*> threads;
  int busy = 0;
  std::uint64_t progress = 0;
  // Serialises the ones who move virtual time: Advance, RunUntilIdle and
  // waits on the installing thread.
  std::mutex advanceMu;
};

Clock& TheClock() {
  // Never destroyed: detached threads may still wait during exit.
  static Clock* clock = new Clock;
  return *clock;
}

std::uint64_t RealNow() { return HostMonotonicMs() + TheClock().realOffset.load(); }

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

const std::int64_t kDays1601To1970 = -DaysFromCivil(1601, 1, 1);

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool ValidSystemTime(const SystemTime& t) {
  if (t.year < 1601 || t.year > 30827) return false;
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
  return t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.milliseconds <= 999;
}

// Milliseconds since 1601-01-01 of a valid record.
std::int64_t SystemTimeToMs(const SystemTime& t) {
  std::int64_t days = DaysFromCivil(t.year, t.month, t.day) + kDays1601To1970;
  return days * kMsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.milliseconds;
}

bool MsToSystemTime(std::int64_t ms, SystemTime* t) {
  if (ms < 0) return false;
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDays1601To1970, &y, &m, &d);
  if (y > 65535) return false;
  SystemTime out;
  out.year = static_cast<std::uint16_t>(y);
  out.month = static_cast<std::uint16_t>(m);
  out.day = static_cast<std::uint16_t>(d);
  out.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  out.hour = static_cast<std::uint16_t>(rest / 3600000);
  out.minute = static_cast<std::uint16_t>(rest / 60000 % 60);
  out.second = static_cast<std::uint16_t>(rest / 1000 % 60);
  out.milliseconds = static_cast<std::uint16_t>(rest % 1000);
  *t = out;
  return true;
}

// The host's local wall time in ms since 1601, without the device offset.
std::int64_t HostLocalMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  std::int64_t days =
      DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday)) +
      kDays1601To1970;
  return days * kMsPerDay +
         ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000LL +
         ts.tv_nsec / 1000000;
}

std::int64_t WallMs() {
  Clock& c = TheClock();
  if (c.isVirtual.load()) {
    std::lock_guard<std::mutex> g(c.mu);
    if (c.installs > 0) {
      return c.wallAtInstall + static_cast<std::int64_t>(c.now.load() - c.nowAtInstall);
    }
  }
  return HostLocalMs();
}

std::string ClockFile() { return DevPath("clock"); }

// The device-clock offset in ms; 0 when unset or unreadable.
std::int64_t ReadOffset() {
  int fd = ::open(ClockFile().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[64] = {};
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  return std::strtoll(buf, nullptr, 10);
}

// Written to a temporary file and renamed, so another process of the root
// reads the old offset or the new one, never a torn one.
bool WriteOffset(std::int64_t offset) {
  std::string path = ClockFile();
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  std::string text = std::to_string(offset) + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fchmod(fd, 0600) == 0 && ok;
  // On the medium before the rename makes it the clock's: a power loss then
  // leaves the old offset or the new one, never an empty file.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// --- Virtual clock bookkeeping; all of it with Clock::mu held. ---

void MarkBusy(Clock& c, ThreadRecord* r) {
  if (r && !r->busy) {
    r->busy = true;
    ++c.busy;
    ++c.progress;
    c.changed.notify_all();
  }
}

void ClearBusy(Clock& c, ThreadRecord* r) {
  if (r && r->busy) {
    r->busy = false;
    --c.busy;
    ++c.progress;
    c.changed.notify_all();
  }
}

// Waits until no thread is busy. A thread that makes no progress for
// kStallLimit is blocked outside the clock; it stops counting.
void WaitQuiet(Clock& c, std::unique_lock<std::mutex>& lock) {
  std::uint64_t seen = c.progress;
  auto since = std::chrono::steady_clock::now();
  while (c.busy > 0) {
    c.changed.wait_for(lock, 50ms);
    if (c.progress != seen) {
      seen = c.progress;
      since = std::chrono::steady_clock::now();
      continue;
    }
    if (c.busy > 0 && std::chrono::steady_clock::now() - since > kStallLimit) {
      std::fprintf(stderr,
                   "VirtualClock: %d thread(s) busy for 5 s without a clock wait; "
                   "no longer waiting for them\n",
                   c.busy);
      for (ThreadRecord* r : c.threads) r->busy = false;
      c.busy = 0;
    }
  }
}

// The earliest waiter on the current virtual clock due by `limit`.
Waiter* PickNext(Clock& c, std::uint64_t limit) {
  Waiter* best = nullptr;
  for (Waiter* w : c.waiters) {
    if (!w->onVirtual || w->generation != c.generation.load() || w->fired.load()) continue;
    if (w->deadline == kForever || w->deadline > limit) continue;
    if (!best || w->deadline < best->deadline ||
        (w->deadline == best->deadline && w->seq < best->seq)) {
      best = w;
    }
  }
  return best;
}

void Fire(Clock& c, Waiter* w) {
  if (c.now.load() < w->deadline) c.now.store(w->deadline);
  w->fired.store(true);
  ++w->pins;
  MarkBusy(c, w->record);
}

// Wakes a pinned waiter, then unpins it. Takes the waiter's mutex when it is
// free so the notify cannot fall between its check and its wait; when the
// mutex is held, the waiter's short wait slices catch the change.
void Poke(Clock& c, Waiter* w) {
  if (w->mutex->try_lock()) {
    w->cv->notify_all();
    w->mutex->unlock();
  } else {
    w->cv->notify_all();
  }
  std::lock_guard<std::mutex> g(c.mu);
  --w->pins;
  ++c.progress;
  c.changed.notify_all();
}

void PokeAll(Clock& c, std::unique_lock<std::mutex>& lock) {
  std::vector<Waiter*> all = c.waiters;
  for (Waiter* w : all) ++w->pins;
  lock.unlock();
  for (Waiter* w : all) Poke(c, w);
  lock.lock();
}

// One step of time for a wait on the installing thread: fires the next event
// due by `limit`, or moves the time to `limit`. False when there is nothing
// to move to (no event and no finite limit).
bool AdvanceStep(std::uint64_t limit) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> serial(c.advanceMu);
  std::unique_lock<std::mutex> lock(c.mu);
  if (c.installs == 0) return false;
  WaitQuiet(c, lock);
  if (Waiter* w = PickNext(c, limit)) {
    Fire(c, w);
    lock.unlock();
    Poke(c, w);
    lock.lock();
    WaitQuiet(c, lock);
    return true;
  }
  if (limit == kForever) return false;
  if (c.now.load() < limit) c.now.store(limit);
  return true;
}

struct WaitResult {
  bool pred;
  bool due;
};

WaitResult WaitImpl(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                    std::uint64_t deadline, const std::function<bool()>& pred, bool strict) {
  Clock& c = TheClock();
  Waiter w;
  w.cv = &cv;
  w.mutex = lock.mutex();
  w.record = t_record;
  w.deadline = deadline;
  bool firedOnce = false;
  for (;;) {
    if (pred()) {
      bool due = c.isVirtual.load() ? firedOnce || (!strict && c.now.load() >= deadline)
                                    : RealNow() >= deadline;
      return {true, due};
    }
    bool driving = false;
    if (!strict && deadline != kForever && c.isVirtual.load()) {
      bool installer;
      {
        std::lock_guard<std::mutex> g(c.mu);
        installer = c.installs > 0 && c.installer == std::this_thread::get_id();
      }
      if (installer) {
        if (c.now.load() >= deadline) return {false, true};
        lock.unlock();
        bool moved = AdvanceStep(deadline);
        lock.lock();
        if (moved) continue;
        driving = true;  // nothing to move to: wait for a notify, then retry
      }
    }
    std::unique_lock<std::mutex> g(c.mu);
    const bool isVirtual = c.isVirtual.load();
    if (isVirtual ? firedOnce || (!strict && c.now.load() >= deadline) : RealNow() >= deadline) {
      return {false, true};
    }
    w.fired.store(false);
    w.onVirtual = isVirtual;
    w.generation = c.generation.load();
    w.seq = ++c.seq;
    c.waiters.push_back(&w);
    ClearBusy(c, w.record);
    ++c.progress;
    g.unlock();

    const auto slice = isVirtual ? 20ms : 250ms;
    while (!w.fired.load() && c.generation.load() == w.generation && !pred()) {
      if (isVirtual) {
        // Still waiting: a NotifyWaiters that marked this thread busy woke it
        // for nothing (another waiter took what it announced), so it counts
        // as waiting again. No mark is lost: notifiers hold `lock`, which
        // this thread holds from the check of pred to the wait, and Fire
        // sets `fired` under c.mu.
        {
          std::lock_guard<std::mutex> gc(c.mu);
          if (!w.fired.load()) ClearBusy(c, w.record);
        }
        cv.wait_for(lock, slice);
        if (driving) break;
      } else {
        std::uint64_t now = RealNow();
        if (now >= deadline) break;
        auto left = std::chrono::milliseconds(std::min<std::uint64_t>(deadline - now, 250));
        cv.wait_for(lock, std::min<std::chrono::milliseconds>(left, slice));
      }
    }

    g.lock();
    c.waiters.erase(std::find(c.waiters.begin(), c.waiters.end(), &w));
    ++c.progress;
    if (isVirtual && w.fired.load()) firedOnce = true;
    c.changed.wait(g, [&] { return w.pins == 0; });
  }
}

}  // namespace

namespace detail {

ThreadRecord* RegisterThread() {
  Clock& c = TheClock();
  auto* r = new ThreadRecord;
  std::lock_guard<std::mutex> g(c.mu);
  c.threads.insert(r);
  // A thread started while the virtual clock runs counts until its first
  // wait, so Advance right after a start sees the thread's first deadline.
  if (c.installs > 0) MarkBusy(c, r);
  return r;
}

void AttachThread(ThreadRecord* record) { t_record = record; }

void UnregisterThread(ThreadRecord* record) {
  Clock& c = TheClock();
  {
    std::lock_guard<std::mutex> g(c.mu);
    ClearBusy(c, record);
    c.threads.erase(record);
    ++c.progress;
    c.changed.notify_all();
  }
  if (t_record == record) t_record = nullptr;
  delete record;
}

}  // namespace detail

std::uint64_t HostMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint64_t MonotonicMs() {
  Clock& c = TheClock();
  return c.isVirtual.load() ? c.now.load() : RealNow();
}

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(MonotonicMs()); }

void Sleep(std::uint32_t ms) {
  if (ms == 0) {
    if (!TheClock().isVirtual.load()) sched_yield();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  std::uint64_t deadline = ms == INFINITE ? kForever : MonotonicMs() + ms;
  WaitImpl(lock, cv, deadline, [] { return false; }, false);
}

bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::uint64_t deadlineMs, const std::function<bool()>& pred) {
  return WaitImpl(lock, cv, deadlineMs, pred, false).pred;
}

bool WaitForDue(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                std::uint64_t dueMs, const std::function<bool()>& pred) {
  Clock& c = TheClock();
  if (pred()) return c.isVirtual.load() ? false : RealNow() >= dueMs;
  WaitResult r = WaitImpl(lock, cv, dueMs, pred, true);
  return r.due;
}

void NotifyWaiters(std::condition_variable& cv) {
  Clock& c = TheClock();
  if (c.isVirtual.load()) {
    std::lock_guard<std::mutex> g(c.mu);
    if (c.installs > 0) {
      for (Waiter* w : c.waiters) {
        if (w->cv == &cv) MarkBusy(c, w->record);
      }
    }
  }
  cv.notify_all();
}

OffClockWait::OffClockWait() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> g(c.mu);
  ClearBusy(c, t_record);
}

SystemTime GetLocalTime() {
  SystemTime t;
  if (!MsToSystemTime(WallMs() + ReadOffset(), &t)) MsToSystemTime(WallMs(), &t);
  return t;
}

bool SetLocalTime(const SystemTime& t) {
  if (!ValidSystemTime(t)) return false;
  return WriteOffset(SystemTimeToMs(t) - WallMs());
}

bool SystemTimeToFileTime(const SystemTime& t, std::uint64_t* fileTime) {
  if (!fileTime || !ValidSystemTime(t)) return false;
  *fileTime = static_cast<std::uint64_t>(SystemTimeToMs(t)) * 10000u;
  return true;
}

bool FileTimeToSystemTime(std::uint64_t fileTime, SystemTime* t) {
  if (!t || fileTime > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return MsToSystemTime(static_cast<std::int64_t>(fileTime / 10000u), t);
}

VirtualClock::VirtualClock() {
  Clock& c = TheClock();
  std::unique_lock<std::mutex> lock(c.mu);
  if (c.installs++ > 0) return;
  c.now.store(RealNow());
  c.nowAtInstall = c.now.load();
  c.wallAtInstall = HostLocalMs();
  c.installer = std::this_thread::get_id();
  for (ThreadRecord* r : c.threads) r->busy = false;
  c.busy = 0;
  c.isVirtual.store(true);
  c.generation.fetch_add(1);
  // Waiters of the real clock move over to the virtual one.
  PokeAll(c, lock);
}

VirtualClock::~VirtualClock() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> serial(c.advanceMu);
  std::unique_lock<std::mutex> lock(c.mu);
  if (--c.installs > 0) return;
  std::uint64_t reached = c.now.load();
  std::uint64_t raw = HostMonotonicMs();
  if (raw + c.realOffset.load() < reached) c.realOffset.store(reached - raw);
  for (ThreadRecord* r : c.threads) r->busy = false;
  c.busy = 0;
  c.installer = std::thread::id();
  c.isVirtual.store(false);
  c.generation.fetch_add(1);
  PokeAll(c, lock);
}

void VirtualClock::Advance(std::uint64_t ms) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> serial(c.advanceMu);
  std::unique_lock<std::mutex> lock(c.mu);
  if (c.installs == 0) return;
  const std::uint64_t now = c.now.load();
  const std::uint64_t target = ms > kForever - 1 - now ? kForever - 1 : now + ms;
  for (;;) {
    WaitQuiet(c, lock);
    Waiter* w = PickNext(c, target);
    if (!w) break;
    Fire(c, w);
    lock.unlock();
    Poke(c, w);
    lock.lock();
  }
  if (c.now.load() < target) c.now.store(target);
}

void VirtualClock::RunUntilIdle(std::uint64_t limitMs) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> serial(c.advanceMu);
  std::unique_lock<std::mutex> lock(c.mu);
  if (c.installs == 0) return;
  const std::uint64_t now = c.now.load();
  const std::uint64_t target = limitMs > kForever - 1 - now ? kForever - 1 : now + limitMs;
  for (;;) {
    WaitQuiet(c, lock);
    Waiter* w = PickNext(c, kForever - 1);
    if (!w) return;  // nobody waits with a deadline
    if (w->deadline > target) {
      if (c.now.load() < target) c.now.store(target);
      return;
    }
    Fire(c, w);
    lock.unlock();
    Poke(c, w);
    lock.lock();
  }
}

std::uint64_t VirtualClock::Now() const { return MonotonicMs(); }

}  // namespace platform
