/*
 * Works out what one press or repeat of an up or down key does to a limit value. A filled list
 * takes precedence: Up and Down then move between its entries and never look at the ranges, the
 * bounds or the repeat count. Otherwise the ranges give the step, the accelerations multiply it
 * and the bounds clamp the result. The stepper does not remember the current value; the caller
 * passes it in, with a repeat count that the range path changes in place.
 */
#include "controls/limit_stepper.h"

#include <cstddef>

#include "controls/set_limit.h"

namespace {

constexpr float kFiftyBoundary = 50.0f;
constexpr float kBelowFifty = 49.99f;

float Rounded(float v, int decimals) { return static_cast<float>(RoundToDecimals(v, decimals)); }

}  // namespace

void LimitStepper::AddRange(const Range& n) {
  for (const Range& r : ranges_) {
    if (r.from == n.from && r.to == n.to && r.decimals == n.decimals && r.unitType == n.unitType &&
        r.scale == n.scale && r.step == n.step) {
      return;
    }
  }
  if (static_cast<int>(ranges_.size()) < kMaxRanges) ranges_.push_back(n);
}

void LimitStepper::AddListValue(const ListEntry& n) {
  for (const ListEntry& e : list_) {
    if (e.value == n.value && e.decimals == n.decimals && e.unitType == n.unitType) return;
  }
  if (static_cast<int>(list_.size()) < kMaxListValues) list_.push_back(n);
}

void LimitStepper::AddStepAcceleration(const StepAcceleration& n) {
  for (const StepAcceleration& a : accelerations_) {
    if (a.factor == n.factor && a.afterRepeats == n.afterRepeats) return;
  }
  if (static_cast<int>(accelerations_.size()) < kMaxAccelerations) accelerations_.push_back(n);
}

void LimitStepper::Clear() {
  ranges_.clear();
  list_.clear();
  accelerations_.clear();
}

// The pointer refers into ranges_, so it must not be kept across AddRange or Clear.
const LimitStepper::Range* LimitStepper::DisplayRange(float v) const {
  if (ranges_.empty()) return nullptr;
  for (const Range& r : ranges_) {
    if (r.from <= v && v <= r.to) return &r;
  }
  return &ranges_.back();
}

float LimitStepper::RangeStep(float v, bool up) const {
  if (ranges_.empty()) return 0.0f;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    const Range& r = ranges_[i];
    if (!(r.from <= v && v <= r.to)) continue;
    // With ranges 0 to 9.9 (step 0.1) and 10 to 100 (step 1), down from 10 uses 0.1 and lands on
    // 9.9, while up from 10 uses 1.
    if (!up && v == r.from) {
      // Going down from a lower bound steps with the range below it.
      if (i > 0) return ranges_[i - 1].step;
      continue;
    }
    return r.step;
  }
  // Outside every range the first range's step applies, whereas DisplayRange falls back on the
  // last.
  return ranges_.front().step;
}

int LimitStepper::StepDecimals(float v) const {
  for (const Range& r : ranges_) {
    if (r.from <= v && v <= r.to) return r.decimals;
  }
  return 0;
}

const LimitStepper::ListEntry* LimitStepper::FirstListEntryEqual(float v) const {
  for (const ListEntry& e : list_) {
    if (e.value == v) return &e;
  }
  return nullptr;
}

float LimitStepper::Accelerated(float step, int repeats) const {
  for (const StepAcceleration& a : accelerations_) {
    // With entries {2, 5} and {5, 10}, a step of 1 stays 1 at 4 repeats, becomes 2 at 7 and 10 at
    // 12.
    if (a.afterRepeats <= repeats) step *= static_cast<float>(a.factor);
  }
  return step;
}

LimitStepper::Step LimitStepper::Up(float v, int& repeats, bool fiftyBoundary) const {
  if (!list_.empty()) {
    // The last value wraps round to the first; past every value the first
    // is shown but the hold ends there.
    const ListEntry* taken = nullptr;
    bool changed = true;
    if (v == list_.back().value) {
      taken = &list_.front();
    } else {
      for (const ListEntry& e : list_) {
        // Takes the first larger entry in insertion order, so the list has to be filled in
        // ascending order for this to be the next value.
        if (e.value > v) {
          taken = &e;
          break;
        }
      }
      if (!taken) {
        taken = &list_.front();
        changed = false;
      }
    }
    return Step{Rounded(taken->value, taken->decimals), changed, true, true, !changed, taken};
  }
  float step = RangeStep(v, true);
  const int d = StepDecimals(v);
  // Must come before Accelerated, which would otherwise still apply the factors already reached.
  if (fiftyBoundary && v > kFiftyBoundary) repeats = 0;
  step = Accelerated(step, repeats);
  ++repeats;
  // Rounding before the bound test absorbs float drift: at one decimal and a maximum of 10, 9.9999
  // counts as 10.0 and is refused. The sum below is not rounded until the next step.
  v = Rounded(v, d);
  if (!(v < maximum_)) return Step{v, false, false, false, true, nullptr};
  v += step;
  // A clamped step still counts as a change: 9.5 plus 1 gives 10 at a maximum of 10, and the
  // following call ends the hold.
  if (v > maximum_) v = maximum_;
  return Step{v, true, true, true, false, nullptr};
}

LimitStepper::Step LimitStepper::Down(float v, int& repeats, bool fiftyBoundary) const {
  if (!list_.empty()) {
    const ListEntry& last = list_.back();
    if (v == list_.front().value) return Step{Rounded(last.value, last.decimals), true, true, true, false, &last};
    for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
      if (it->value < v) return Step{Rounded(it->value, it->decimals), true, true, true, false, &*it};
    }
    // Below every listed value: the last one is shown, the slot keeps its value.
    return Step{Rounded(last.value, last.decimals), false, true, false, true, &last};
  }
  float step = RangeStep(v, false);
  const int d = StepDecimals(v);
  if (fiftyBoundary) {
    // Returns before repeats is raised. From 50.5 with a step of 1, 49.5 would pass the boundary,
    // so 49.99 is returned.
    if (v - step < kFiftyBoundary && v >= kFiftyBoundary) return Step{kBelowFifty, true, true, false, false, nullptr};
    if (v > 990.0f && v < 1010.0f) step = 10.0f;
    if (v > kFiftyBoundary) repeats = 0;
  }
  step = Accelerated(step, repeats);
  ++repeats;
  v = Rounded(v, d);
  if (!(v > minimum_)) return Step{v, false, false, false, true, nullptr};
  v -= step;
  if (v < minimum_) v = minimum_;
  return Step{v, true, true, true, false, nullptr};
}
