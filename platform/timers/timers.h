// Multimedia timers: one-shot and periodic, millisecond delay, callbacks on a
// timer thread (never the UI thread nor the arming thread). All operations are
// safe from any thread, including from inside a timer's own callback.
//
// Ids are never reused while the process lives, so a stale id never reaches a
// new timer. Kill returns without waiting for a callback that is running; once
// it returns, no new firing of that id starts.
//
// Delivery: one scheduler thread waits for the earliest due time and hands
// each firing to a pool of delivery threads (an idle one, or a new one when
// all are busy; they never end). A callback that blocks (a 3 s stop with its
// acknowledgement waits, a port close) holds only its own delivery thread:
// other timers keep firing, and kills never wait for it. The one lock of the
// timers is never held while a callback runs. A periodic timer's callback
// never runs twice at once: a firing that comes while the last one still
// runs is dropped, and after a stall the missed firings are skipped.
//
// Every wait goes through the platform clock. On the virtual clock each
// firing is one event: its callback has run (to its end or to its next wait
// on the clock) before Advance moves on, and equal due times fire in arming
// order. The scheduler and delivery threads are started by StartThread, so
// Advance counts them.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using TimerId = std::uint32_t;

enum class TimerKind { OneShot, Periodic };

using TimerCallback = std::function<void(TimerId id)>;

// Returns a non-zero id, or 0 on failure (no callback, a periodic timer with
// delay 0, no thread). The resolution is accepted and ignored. A one-shot
// with delay 0 is due at once.
TimerId TimeSetEvent(std::uint32_t delayMs, std::uint32_t resolutionMs, TimerCallback callback,
                     TimerKind kind);
// No effect for an id that already fired or was killed. Returns 0.
std::uint32_t TimeKillEvent(TimerId id);

// Resolution and capability calls: accepted, always succeed.
std::uint32_t TimeBeginPeriod(std::uint32_t periodMs);
std::uint32_t TimeEndPeriod(std::uint32_t periodMs);
// The multimedia tick: the same clock as GetTickCount.
std::uint32_t TimeGetTime();

}  // namespace platform
