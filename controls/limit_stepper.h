// The stepping of a limit value: through a table of ranges (each with its
// own step, decimals, unit and display scale) or through a fixed list of
// values, with step multipliers while a button is held. Plain logic: the
// limit selector (SetLimit) keeps the value, the slots and the display, and
// asks the stepper what one step does.
//
// Threads: none of its own; the owner serialises the calls (SetLimit holds
// its state mutex across every call).
#pragma once

#include <vector>

class LimitStepper {
 public:
  static constexpr int kMaxRanges = 10;
  static constexpr int kMaxListValues = 50;
  static constexpr int kMaxAccelerations = 5;

  // A range holds a value v when from <= v <= to. The shown number is the
  // value divided by scale.
  struct Range {
    float from, to;
    int decimals, unitType;
    float scale, step;
  };
  struct ListEntry {
    int decimals;
    float value;
    int unitType;
  };
  // While held, from afterRepeats steps on, the step is multiplied by factor
  // (the factors of every entry reached multiply).
  struct StepAcceleration {
    int factor, afterRepeats;
  };

  // What one step does. The owner makes `value` its current value and then,
  // when `shown`, shows it (with `entry`'s decimals and unit for a list
  // value, by the ranges otherwise); when `writesSlot`, the selected preset
  // slot takes it; when `endsHold`, the hold ends.
  struct Step {
    float value;
    bool changed;
    bool shown;
    bool writesSlot;
    bool endsHold;
    const ListEntry* entry;
  };

  // The table entries, as SetLimit::AddRange and friends describe them: an
  // entry identical to one added before, or one beyond the limits above, is
  // not added.
  void AddRange(const Range& range);
  void AddListValue(const ListEntry& entry);
  void AddStepAcceleration(const StepAcceleration& acceleration);
  void Clear();
  void SetBounds(float minimum, float maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }

  bool HasList() const { return !list_.empty(); }
  const std::vector<ListEntry>& List() const { return list_; }
  const std::vector<Range>& Ranges() const { return ranges_; }

  // The range that shows v: the first holding it, else the last; none
  // without ranges.
  const Range* DisplayRange(float v) const;
  // The step from v: that of the first range holding v, except that going
  // down from exactly a range's lower bound takes the step of the range
  // before it (for the first range, the next range holding v, else its own).
  // The first range's step when none holds v; 0 without ranges.
  float RangeStep(float v, bool up) const;
  // The decimals of the first range holding v; 0 when none does.
  int StepDecimals(float v) const;
  const ListEntry* FirstListEntryEqual(float v) const;

  // One step up or down from v. `repeats` is the hold's repeat count: range
  // steps multiply by the accelerations it has reached and raise it by one.
  // `fiftyBoundary` is the milliampere mode of a leakage limit (the value
  // kept in mA and read in A): above 50 a hold does not accelerate, a step
  // down from 50 or more that would pass below 50 stops at 49.99, and
  // between 990 and 1010 the step down is 10.
  Step Up(float v, int& repeats, bool fiftyBoundary) const;
  Step Down(float v, int& repeats, bool fiftyBoundary) const;

 private:
  float Accelerated(float step, int repeats) const;

  float minimum_ = 0.0f, maximum_ = 0.0f;
  std::vector<Range> ranges_;
  std::vector<ListEntry> list_;
  std::vector<StepAcceleration> accelerations_;
};
