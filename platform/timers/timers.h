// Multimedia timers: one-shot and periodic, millisecond delay, callbacks on a
// timer thread (never the UI thread nor the arming thread). All operations are
// safe from any thread, including from inside a timer's own callback.
//
// Ids are never reused while the process lives, so a stale id never reaches a
// new timer. Kill returns without waiting for a callback that is running; once
// it returns, no new firing of that id starts.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using TimerId = std::uint32_t;

enum class TimerKind { OneShot, Periodic };

using TimerCallback = std::function<void(TimerId id)>;

// Returns a non-zero id, or 0 on failure. The resolution is accepted and
// ignored.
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
