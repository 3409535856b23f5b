#include "platform/timers/timers.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/thread.h"

namespace platform {
namespace {

constexpr std::uint64_t kForever = UINT64_MAX;

struct Entry {
  TimerId id = 0;
  TimerKind kind = TimerKind::OneShot;
  std::uint32_t period = 0;
  TimerCallback callback;
  // Guarded by Timers::mu.
  std::uint64_t due = 0;
  bool killed = false;
  bool inFlight = false;  // handed to a delivery thread, callback not yet returned
};

// A delivery thread: idle in the pool until the scheduler hands it a firing.
struct Worker {
  std::condition_variable cv;
  std::shared_ptr<Entry> job;  // guarded by Timers::mu
};

struct Timers {
  std::mutex mu;
  std::condition_variable schedulerCv;
  // Everything below is guarded by mu.
  bool changed = false;
  bool schedulerRunning = false;
  TimerId lastId = 0;
  std::map<TimerId, std::shared_ptr<Entry>> live;  // armed, or fired and not yet started
  std::set<std::pair<std::uint64_t, TimerId>> queue;  // (due, id): equal dues in arming order
  std::vector<Worker*> idle;
};

Timers& TheTimers() {
  // Never destroyed: delivery threads outlive static destruction.
  static Timers* timers = new Timers;
  return *timers;
}

void RunCallback(const std::shared_ptr<Entry>& e) {
  try {
    e->callback(e->id);
  } catch (const std::exception& ex) {
    DebugOutA(std::string("Timer callback ended by an exception: ") + ex.what() + "\n");
  } catch (...) {
    DebugOutA("Timer callback ended by an exception.\n");
  }
}

void WorkerLoop(Worker* w) {
  Timers& t = TheTimers();
  std::unique_lock<std::mutex> lock(t.mu);
  for (;;) {
    WaitUntil(lock, w->cv, kForever, [w] { return w->job != nullptr; });
    std::shared_ptr<Entry> e = std::move(w->job);
    w->job = nullptr;
    // The kill check and the start of the callback are one step under mu:
    // once TimeKillEvent has returned, this firing cannot start.
    if (!e->killed) {
      if (e->kind == TimerKind::OneShot) t.live.erase(e->id);
      lock.unlock();
      RunCallback(e);
      lock.lock();
    }
    e->inFlight = false;
    t.idle.push_back(w);
  }
}

// Hands one firing to an idle delivery thread, or to a new one. Called with
// mu held.
void Dispatch(Timers& t, const std::shared_ptr<Entry>& e) {
  e->inFlight = true;
  if (!t.idle.empty()) {
    Worker* w = t.idle.back();
    t.idle.pop_back();
    w->job = e;
    NotifyWaiters(w->cv);
    return;
  }
  auto* w = new Worker;  // lives as long as its thread, which never ends
  w->job = e;
  if (!StartThread([w] { WorkerLoop(w); })) {
    delete w;
    e->inFlight = false;
    if (e->kind == TimerKind::OneShot) t.live.erase(e->id);
    DebugOutA("Timer firing dropped: no delivery thread could start.\n");
  }
}

void SchedulerLoop() {
  Timers& t = TheTimers();
  std::unique_lock<std::mutex> lock(t.mu);
  for (;;) {
    const std::uint64_t due = t.queue.empty() ? kForever : t.queue.begin()->first;
    t.changed = false;
    // One firing per due event, so that on the virtual clock each callback
    // has run before the next firing, equal due times included.
    if (!WaitForDue(lock, t.schedulerCv, due, [&t] { return t.changed; })) continue;
    if (t.queue.empty()) continue;
    const auto [when, id] = *t.queue.begin();
    const std::uint64_t now = MonotonicMs();
    if (when > now) continue;  // the head changed while waiting
    t.queue.erase(t.queue.begin());
    auto it = t.live.find(id);
    if (it == t.live.end()) continue;
    std::shared_ptr<Entry> e = it->second;
    if (e->kind == TimerKind::Periodic) {
      // Keep the cadence; after a long stall skip the missed firings rather
      // than delivering them in a burst.
      std::uint64_t next = when + e->period;
      if (next <= now) next = now + e->period;
      e->due = next;
      t.queue.emplace(next, id);
      // A periodic callback never runs twice at once; a firing that comes
      // while the last one still runs is dropped.
      if (e->inFlight) continue;
    }
    Dispatch(t, e);
  }
}

}  // namespace

TimerId TimeSetEvent(std::uint32_t delayMs, std::uint32_t /*resolutionMs*/, TimerCallback callback,
                     TimerKind kind) {
  if (!callback) return 0;
  if (kind == TimerKind::Periodic && delayMs == 0) return 0;
  Timers& t = TheTimers();
  std::lock_guard<std::mutex> lock(t.mu);
  if (!t.schedulerRunning) {
    if (!StartThread(SchedulerLoop, ThreadPriority::Highest)) return 0;
    t.schedulerRunning = true;
  }
  auto e = std::make_shared<Entry>();
  // Ids only grow; 0 is never handed out.
  if (++t.lastId == 0) ++t.lastId;
  e->id = t.lastId;
  e->kind = kind;
  e->period = delayMs;
  e->callback = std::move(callback);
  e->due = MonotonicMs() + delayMs;
  t.live.emplace(e->id, e);
  t.queue.emplace(e->due, e->id);
  t.changed = true;
  NotifyWaiters(t.schedulerCv);
  return e->id;
}

std::uint32_t TimeKillEvent(TimerId id) {
  Timers& t = TheTimers();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.live.find(id);
  if (it == t.live.end()) return 0;
  std::shared_ptr<Entry> e = it->second;
  e->killed = true;
  t.queue.erase({e->due, id});
  t.live.erase(it);
  t.changed = true;
  NotifyWaiters(t.schedulerCv);
  return 0;
}

std::uint32_t TimeBeginPeriod(std::uint32_t) { return 0; }
std::uint32_t TimeEndPeriod(std::uint32_t) { return 0; }
std::uint32_t TimeGetTime() { return GetTickCount(); }

}  // namespace platform
