/*
 * Tracks one press-and-hold through a counter: Press raises and returns it, and Release and Reset
 * raise it again, so a generation handed out earlier stays dead when a later press sets holding_.
 */
#include "controls/hold_repeat.h"

void HoldRepeat::AddSpeed(const Speed& n) {
  for (const Speed& s : speeds_) {
    if (s.fromRepeat == n.fromRepeat && s.toRepeat == n.toRepeat && s.intervalMs == n.intervalMs &&
        s.step == n.step) {
      return;
    }
  }
  speeds_.push_back(n);
}

std::uint64_t HoldRepeat::Press() {
  if (holding_) return 0;
  holding_ = true;
  interval_ = kFirstIntervalMs;
  // Raised before it is returned: the first hold gets 1, and 0 means refused.
  return ++generation_;
}

void HoldRepeat::Release() {
  holding_ = false;
  ++generation_;  // the hold thread takes no further step
  step_ = 1;
}

int HoldRepeat::Choose(int repeatCount, int fixedIntervalMs) {
  if (!speeds_.empty()) {
    for (const Speed& s : speeds_) {
      if (s.fromRepeat <= repeatCount && repeatCount <= s.toRepeat) {
        interval_ = s.intervalMs;
        step_ = s.step;
        break;
      }
    }
    return interval_;
  }
  if (fixedIntervalMs > 0) {
    interval_ = fixedIntervalMs;
    return interval_;
  }
  for (const Threshold& t : thresholds_) {
    // Only an exact count matches, so a caller that skips a count misses its change.
    if (t.atRepeat == repeatCount) interval_ = t.intervalMs;
  }
  return interval_;
}

void HoldRepeat::Reset() {
  holding_ = false;
  ++generation_;
  interval_ = kFirstIntervalMs;
  step_ = 1;
}
