// The hold repeat of the step buttons: the intervals and steps a held button
// repeats with, in the limit selector's and the time editor's worked
// examples, and the hold's own state.
#include "controls/hold_repeat.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The time editor's speed-up without a speed list, and the limit selector's.
HoldRepeat TimeEditor() { return HoldRepeat{{10, 60}, {20, 50}, {30, 40}, {50, 30}, {70, 20}, {90, 10}}; }
HoldRepeat LimitSelector() { return HoldRepeat{{30, 40}, {50, 30}, {70, 20}, {90, 10}}; }

// The intervals chosen for repeat counts 0, 1, 2, ... up to `last`, as a
// hold thread chooses them one repeat after another.
std::vector<int> Intervals(HoldRepeat repeat, int last, int fixedMs = 0) {
  repeat.Press();
  std::vector<int> out;
  for (int count = 0; count <= last; ++count) out.push_back(repeat.Choose(count, fixedMs));
  return out;
}

TEST(HoldRepeat, WithoutASpeedListTheIntervalFallsAtFixedCounts) {
  struct Case {
    const char* control;
    HoldRepeat repeat;
    int count, intervalMs;
  };
  // The time editor: 80 ms until the count reaches 10, then 60, 50, 40, 30,
  // 20 and 10 ms from 10, 20, 30, 50, 70 and 90 repeats on. The limit
  // selector: 80 ms, 40 ms from 30, 30 from 50, 20 from 70, 10 from 90.
  const Case cases[] = {
      {"editor", TimeEditor(), 0, 80},    {"editor", TimeEditor(), 9, 80},    {"editor", TimeEditor(), 10, 60},
      {"editor", TimeEditor(), 19, 60},   {"editor", TimeEditor(), 20, 50},   {"editor", TimeEditor(), 30, 40},
      {"editor", TimeEditor(), 49, 40},   {"editor", TimeEditor(), 50, 30},   {"editor", TimeEditor(), 70, 20},
      {"editor", TimeEditor(), 90, 10},   {"editor", TimeEditor(), 150, 10},  {"limit", LimitSelector(), 10, 80},
      {"limit", LimitSelector(), 29, 80}, {"limit", LimitSelector(), 30, 40}, {"limit", LimitSelector(), 69, 30},
      {"limit", LimitSelector(), 70, 20}, {"limit", LimitSelector(), 95, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Intervals(c.repeat, c.count).back(), c.intervalMs) << c.control << " at repeat " << c.count;
  }
  HoldRepeat editor = TimeEditor();
  for (int count = 0; count < 100; ++count) editor.Choose(count);
  EXPECT_EQ(editor.Step(), 1) << "the step stays one without a speed list";
}

TEST(HoldRepeat, TheRpeTimeListTakes29OneSecondStepsThenTenSecondSteps) {
  // With the RPE list the first 29 repeated steps are 1 s, 150 ms apart;
  // from the 30th on they are 10 s, 185 ms apart.
  HoldRepeat repeat = TimeEditor();
  for (const HoldRepeat::Speed s : {HoldRepeat::Speed{0, 27, 150, 1}, {27, 60, 185, 10}, {60, 120, 185, 10},
                                    {120, INT_MAX, 185, 10}}) {
    repeat.AddSpeed(s);
  }
  repeat.Press();
  std::vector<int> steps, gaps;
  int count = 0;
  for (int i = 0; i < 32; ++i) {  // the hold thread: step, choose, count
    steps.push_back(repeat.Step());
    gaps.push_back(repeat.Choose(count));
    ++count;
  }
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 29), std::vector<int>(29, 1));
  EXPECT_EQ(std::vector<int>(steps.begin() + 29, steps.end()), std::vector<int>(3, 10));
  EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 28), std::vector<int>(28, 150));
  EXPECT_EQ(gaps[28], 185);
  repeat.Release();
  EXPECT_EQ(repeat.Step(), 1) << "a release puts the step back to one second";
}

TEST(HoldRepeat, TheFirstMatchingSpeedWinsAndNoneMatchingChangesNothing) {
  HoldRepeat limit = LimitSelector();
  for (const HoldRepeat::Speed s : {HoldRepeat::Speed{0, 40, 150, 1}, {40, 80, 120, 1}, {80, INT_MAX, 100, 1}}) {
    limit.AddSpeed(s);
  }
  limit.AddSpeed({0, 40, 150, 1});  // identical: not added again
  const std::vector<int> got = Intervals(limit, 81, 100);
  EXPECT_EQ(got[40], 150) << "the boundary belongs to the first entry holding it";
  EXPECT_EQ(got[41], 120);
  EXPECT_EQ(got[80], 120);
  EXPECT_EQ(got[81], 100);
  EXPECT_EQ(got[30], 150) << "a speed list replaces the thresholds and a fixed interval";

  HoldRepeat gap = LimitSelector();
  gap.AddSpeed({5, 10, 200, 1});
  EXPECT_EQ(Intervals(gap, 4), (std::vector<int>{80, 80, 80, 80, 80})) << "no entry holds counts 0-4";
  EXPECT_EQ(Intervals(gap, 5).back(), 200);
}

TEST(HoldRepeat, AFixedIntervalReplacesTheThresholds) {
  EXPECT_EQ(Intervals(LimitSelector(), 0, 100), std::vector<int>{100});
  EXPECT_EQ(Intervals(LimitSelector(), 90, 100).back(), 100) << "the thresholds do not apply then";
}

TEST(HoldRepeat, APressStartsOneHoldThatAReleaseOrTheBoundEnds) {
  HoldRepeat repeat = LimitSelector();
  for (int count = 0; count <= 30; ++count) repeat.Choose(count);
  ASSERT_EQ(repeat.Interval(), 40);
  const std::uint64_t first = repeat.Press();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(repeat.Interval(), 80) << "every press starts at 80 ms";
  EXPECT_EQ(repeat.Press(), 0u) << "a press during a hold is ignored";
  EXPECT_TRUE(repeat.Live(first));
  repeat.Release();
  EXPECT_FALSE(repeat.Live(first)) << "the released hold's thread takes no further step";
  const std::uint64_t second = repeat.Press();
  EXPECT_NE(second, first);
  EXPECT_FALSE(repeat.Live(first)) << "an old hold thread never wakes into a new hold";
  repeat.End();
  EXPECT_FALSE(repeat.Holding());
  EXPECT_FALSE(repeat.Live(second));
}

}  // namespace
