// The stepping of a limit value through ranges and lists, with the known
// answers of the limit selector's examples.
#include "controls/limit_stepper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Step = LimitStepper::Step;

// The 200 mA control of the RPE 2-wire page: 0.01 to 200 ohm, 0.01 steps
// below 20, 0.1 steps from 20 on.
LimitStepper Rpe200mA() {
  // The third field is the number of decimals and the last the step. Values between 19.99 and 20
  // lie in neither range, which the lookup test makes use of.
  LimitStepper s;
  s.SetBounds(0.01f, 200.0f);
  s.AddRange({0.0f, 19.99f, 2, 1, 1.0f, 0.01f});
  s.AddRange({20.0f, 200.0f, 1, 1, 1.0f, 0.1f});
  return s;
}

// A leakage limit kept in mA: 0 to 5000 in steps of 10.
LimitStepper LeakageMilliamperes() {
  // The acceleration {10, 2} would make steps tenfold from the second repeat; the milliampere test
  // shows where that is held back.
  LimitStepper s;
  s.SetBounds(0.0f, 5000.0f);
  s.AddRange({0.0f, 5000.0f, 2, 5, 1.0f, 10.0f});
  s.AddStepAcceleration({10, 2});
  return s;
}

// The cross-sections of the RPE wizard: a list.
LimitStepper Sections() {
  LimitStepper s;
  for (float v : {1.0f, 1.5f, 2.5f, 4.0f}) s.AddListValue({1, v, 15});
  return s;
}

// Turns a step into text so that one comparison covers value and flags, and a failure shows them
// in words. The entry pointer is left out, which is why expected steps can carry nullptr there.
std::string Describe(const Step& s) {
  return std::to_string(s.value) + (s.changed ? " changed" : "") + (s.shown ? " shown" : "") +
         (s.writesSlot ? " slot" : "") + (s.endsHold ? " ends" : "");
}

TEST(LimitStepper, RangeStepsTakeTheStepOfTheRangeAndTheOneBelowALowerBound) {
  struct Case {
    const char* what;
    float from;
    bool up;
    float to;
  };
  const Case cases[] = {
      {"within the lower range", 5.0f, true, 5.01f},
      {"from the top of the lower range", 19.99f, true, 20.0f},
      {"up from the upper range's lower bound", 20.0f, true, 20.1f},
      {"down from the upper range's lower bound: the step below", 20.0f, false, 19.99f},
      {"within the upper range", 100.0f, false, 99.9f},
      {"down to the minimum", 0.02f, false, 0.01f},
      {"up to the maximum", 199.9f, true, 200.0f},
  };
  const LimitStepper s = Rpe200mA();
  for (const Case& c : cases) {
    // Passed by reference and counted up by the step, so each case starts at 0 and must end at 1.
    int repeats = 0;
    const Step step = c.up ? s.Up(c.from, repeats, false) : s.Down(c.from, repeats, false);
    // Compared with a tolerance, since steps such as 0.01 have no exact float value.
    EXPECT_NEAR(step.value, c.to, 1e-4) << c.what;
    EXPECT_TRUE(step.changed && step.shown && step.writesSlot && !step.endsHold) << c.what << ": " << Describe(step);
    EXPECT_EQ(repeats, 1) << c.what;
  }
}

TEST(LimitStepper, AtABoundTheStepFailsAndEndsTheHold) {
  const LimitStepper s = Rpe200mA();
  int repeats = 0;
  // The value comes back unchanged and nothing is shown or written; only the end of the hold is
  // reported.
  EXPECT_EQ(Describe(s.Up(200.0f, repeats, false)), Describe({200.0f, false, false, false, true, nullptr}));
  EXPECT_EQ(Describe(s.Down(0.01f, repeats, false)), Describe({0.01f, false, false, false, true, nullptr}));
}

TEST(LimitStepper, AccelerationsMultiplyOnceTheirRepeatCountIsReached) {
  // {1, 0} with {10, 30}: single steps for 30 repeats, then tenfold.
  LimitStepper s = Rpe200mA();
  s.AddStepAcceleration({1, 0});
  s.AddStepAcceleration({10, 30});
  // The count before the step decides: at 29 the step is still 0.01 and raises the count to 30, so
  // the next call adds 0.1.
  int repeats = 29;
  EXPECT_NEAR(s.Up(1.0f, repeats, false).value, 1.01f, 1e-5);
  EXPECT_NEAR(s.Up(1.0f, repeats, false).value, 1.1f, 1e-5) << "the thirtieth repeat";
  // Tenfold 0.1 would give 200.5, and the next line's 0.05 less 0.1 would fall below zero; both
  // stop at the bounds.
  EXPECT_FLOAT_EQ(s.Up(199.5f, repeats, false).value, 200.0f) << "an accelerated step is clipped at the maximum";
  EXPECT_FLOAT_EQ(s.Down(0.05f, repeats, false).value, 0.01f) << "and at the minimum";
  // {2, 10} with {3, 20}: double from 10 repeats, six times from 20.
  LimitStepper t;
  // Reached factors multiply instead of replacing each other: at 20 repeats 2 times 3 gives 6,
  // while at 19 only the 2 applies.
  t.SetBounds(0.0f, 1000.0f);
  t.AddRange({0.0f, 1000.0f, 0, 0, 1.0f, 1.0f});
  t.AddStepAcceleration({2, 10});
  t.AddStepAcceleration({3, 20});
  for (auto [at, to] : {std::pair{9, 1.0f}, {10, 2.0f}, {19, 2.0f}, {20, 6.0f}}) {
    repeats = at;
    EXPECT_FLOAT_EQ(t.Up(0.0f, repeats, false).value, to) << "after " << at << " repeats";
  }
}

TEST(LimitStepper, ValueListsWrapRoundAndAValueBelowThemEndsTheHold) {
  const LimitStepper s = Sections();
  // Kept outside the loop, so the final check covers all cases together.
  int repeats = 0;
  struct Case {
    const char* what;
    float from;
    bool up;
    Step expected;
  };
  // The two out-of-list cases differ: going up past the end writes the slot, going down below the
  // start leaves it alone.
  const Case cases[] = {
      {"up to the next value", 1.5f, true, {2.5f, true, true, true, false, nullptr}},
      {"the last value wraps to the first, the hold going on", 4.0f, true, {1.0f, true, true, true, false, nullptr}},
      {"past every value: the first shown, the hold ends", 9.0f, true, {1.0f, false, true, true, true, nullptr}},
      {"down to the value below", 2.5f, false, {1.5f, true, true, true, false, nullptr}},
      {"the first value wraps to the last", 1.0f, false, {4.0f, true, true, true, false, nullptr}},
      {"below every value: the last shown, the slot kept, the hold ends", 0.5f, false,
       {4.0f, false, true, false, true, nullptr}},
  };
  for (const Case& c : cases) {
    const Step step = c.up ? s.Up(c.from, repeats, false) : s.Down(c.from, repeats, false);
    EXPECT_EQ(Describe(step), Describe(c.expected)) << c.what;
    // Describe says nothing of the entry, so the list value behind the step is checked on its own.
    ASSERT_NE(step.entry, nullptr) << c.what;
    EXPECT_FLOAT_EQ(step.entry->value, c.expected.value) << c.what << ": the entry shown";
  }
  EXPECT_EQ(repeats, 0) << "list steps keep the repeat count";
}

TEST(LimitStepper, TheFiftyBoundaryOfTheMilliampereMode) {
  const LimitStepper s = LeakageMilliamperes();
  // Already past the acceleration's threshold of 2, so a missing special rule would show. A plain
  // step from 55 would land on 45, across the boundary.
  int repeats = 5;
  // Decrementing from 55 with step 10 stops at 49.99, writing no slot.
  EXPECT_EQ(Describe(s.Down(55.0f, repeats, true)), Describe({49.99f, true, true, false, false, nullptr}));
  EXPECT_EQ(repeats, 5) << "the stop takes no repeat";
  // Above 50 a hold never accelerates (the factor 10 would apply from 2).
  repeats = 5;
  // With the factor the result would be 160. The count is 5 going in and 1 coming out, so the hold
  // starts counting afresh.
  EXPECT_FLOAT_EQ(s.Up(60.0f, repeats, true).value, 70.0f);
  EXPECT_EQ(repeats, 1);
  // 1000 goes down in steps of 10 (here the range's step is 10 as well).
  LimitStepper fine;
  // A range step of 1 tells the mode's step of 10 apart from the range's own: 990 with the mode,
  // 999 without.
  fine.SetBounds(0.0f, 5000.0f);
  fine.AddRange({0.0f, 5000.0f, 2, 5, 1.0f, 1.0f});
  repeats = 0;
  EXPECT_FLOAT_EQ(fine.Down(1000.0f, repeats, true).value, 990.0f);
  EXPECT_FLOAT_EQ(fine.Down(1000.0f, repeats, false).value, 999.0f) << "outside the mode the range's step";
  EXPECT_FLOAT_EQ(fine.Down(55.0f, repeats, false).value, 54.0f) << "and no boundary at 50";
}

TEST(LimitStepper, LookupsFollowTheTableOrder) {
  const LimitStepper s = Rpe200mA();
  EXPECT_EQ(s.DisplayRange(5.0f)->decimals, 2);
  // 19.995 falls into the gap between 19.99 and 20. Three fallbacks differ here: display uses the
  // last range, decimals for stepping become 0, and the step size comes from the first range.
  EXPECT_EQ(s.DisplayRange(19.995f)->decimals, 1) << "a value no range holds shows by the last range";
  EXPECT_EQ(s.StepDecimals(19.995f), 0) << "and steps with 0 decimals";
  EXPECT_FLOAT_EQ(s.RangeStep(500.0f, true), 0.01f) << "a value no range holds steps by the first range";
  LimitStepper none;
  // With no ranges at all the display lookup gives null, which callers must check, while the step
  // is simply 0.
  EXPECT_EQ(none.DisplayRange(1.0f), nullptr);
  EXPECT_FLOAT_EQ(none.RangeStep(1.0f, true), 0.0f);
}

}  // namespace
