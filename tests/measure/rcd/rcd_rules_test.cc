// The RCD parameter tables, the three selection rules over every cell, the
// measurement tab's fallback rules, the verdicts and the board frames.
// Expected frames carry checksums summed by hand (bytes modulo 256); the
// selection tables are written out by button name, row by row.
#include "measure/rcd/rcd_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace rcd {
namespace {

// Bit n of the mask stands for the n-th name of the list, so the order of the names is the bit
// order. With TypeNames, 0b100100 gives "B BS". A mask with no listed bit gives "none", and bits
// past the end of the list are dropped without a sign.
std::string Names(unsigned mask, std::initializer_list<const char*> names) {
  std::string out;
  unsigned bit = 0;
  for (const char* n : names) {
    if (mask & (1u << bit)) {
      if (!out.empty()) out += ' ';
      out += n;
    }
    ++bit;
  }
  return out.empty() ? "none" : out;
}
std::string TypeNames(unsigned m) { return Names(m, {"AC", "A", "B", "ACS", "AS", "BS"}); }
// Bit 5 is 1000 mA and bit 6 is 650 mA, which is why the expected texts read "1000 650" and not in
// order of size. 0x7F has all seven bits set and is shortened to "all".
std::string IdnNames(unsigned m) {
  if (m == 0x7F) return "all";
  return Names(m, {"10", "30", "100", "300", "500", "1000", "650"});
}
// The bit positions are the mode numbers used throughout these tests: 0 is x2, 1 is x1, 2 is half,
// 3 is x5, 4 is ramp and 5 is auto.
std::string ModeNames(unsigned m) { return Names(m, {"x2", "x1", "half", "x5", "ramp", "auto"}); }

// The IΔn indexes in the tables' column order: 10, 30, 100, 300, 500, 650, 1000 mA.
constexpr int kIdnColumns[] = {0, 1, 2, 3, 4, 6, 5};

// Rows are modes 0 to 5 and columns are currents in ascending order, translated to indexes by
// kIdnColumns. The last column is therefore index 5 (1000 mA) and the one before it index 6 (650
// mA); swapping them would check each against the other's expectation.
TEST(RcdTypeButtons, DisabledByModeAndCurrentInEveryCell) {
  const char* expected[6][7] = {
      {"B BS", "B BS", "B BS", "B BS", "B BS", "B BS", "A B BS"},
      {"none", "none", "none", "none", "none", "B", "B"},
      {"none", "none", "none", "none", "none", "none", "none"},
      {"BS", "BS", "BS", "B BS", "A B AS BS", "A B AS BS", "AC A B ACS AS BS"},
      {"AS BS", "AS BS", "AS BS", "AS BS", "A B AS BS", "A B AS BS", "A B AS BS"},
      {"BS", "BS", "BS", "B BS", "A B BS", "A B BS", "AC A B ACS AS BS"},
  };
  for (int mode = 0; mode < 6; ++mode) {
    for (int c = 0; c < 7; ++c) {
      EXPECT_EQ(TypeNames(DisabledTypeButtons(mode, kIdnColumns[c])), expected[mode][c])
          << "mode " << mode << ", IΔn index " << kIdnColumns[c];
    }
  }
}

// Rows are types 0 to 8 and columns are modes 0 to 5. The cell for type 0 in mode 3 reads "1000",
// so the mask must be exactly 1 << 5; an extra or a missing bit changes the joined text and fails
// the cell.
TEST(RcdIdnButtons, DisabledByTypeAndModeInEveryCell) {
  const char* expected[9][6] = {
      {"none", "none", "none", "1000", "none", "1000"},
      {"1000", "none", "none", "500 1000 650", "1000", "500 1000 650"},
      {"all", "1000 650", "1000 650", "300 500 1000 650", "1000 650", "300 500 1000 650"},
      {"none", "none", "none", "1000", "all", "1000"},
      {"1000", "none", "none", "500 1000 650", "all", "500 1000 650"},
      {"all", "1000 650", "1000 650", "300 500 1000 650", "1000 650", "300 500 1000 650"},
      {"1000", "none", "none", "500 1000 650", "all", "all"},
      {"all", "1000 650", "1000 650", "all", "all", "all"},
      {"all", "none", "none", "all", "all", "all"},
  };
  for (int type = 0; type < 9; ++type) {
    for (int mode = 0; mode < 6; ++mode) {
      EXPECT_EQ(IdnNames(DisabledIdnButtons(type, mode)), expected[type][mode]) << "type " << type << ", mode " << mode;
    }
  }
}

TEST(RcdModeButtons, DisabledByTypeAndCurrentInEveryCell) {
  // The two shorthands differ in one button: kDel leaves x1 and half on offer, kB leaves half
  // alone. The order of the words must match ModeNames, since whole strings are compared.
  const char* kDel = "x2 x5 ramp auto";
  const char* kB = "x2 x1 x5 ramp auto";
  const char* expected[9][7] = {
      {"none", "none", "none", "none", "none", "none", "x5 auto"},
      {"none", "none", "none", "none", "x5 auto", "x5 auto", "x2 x5 ramp auto"},
      {"x2", "x2", "x2", "x2 x5 auto", "x2 x5 auto", kB, kB},
      {"ramp", "ramp", "ramp", "ramp", "ramp", "ramp", "x5 ramp auto"},
      {"ramp", "ramp", "ramp", "ramp", "x5 auto", "x5 auto", "x2 x5 ramp auto"},
      {"x2 ramp", "x2 ramp", "x2 ramp", kDel, kDel, kB, kB},
      {kDel, kDel, kDel, kDel, kDel, kDel, kDel},
      {kDel, kDel, kDel, kDel, kDel, kB, kB},
      {kDel, kDel, kDel, kDel, kDel, kDel, kDel},
  };
  for (int type = 0; type < 9; ++type) {
    for (int c = 0; c < 7; ++c) {
      EXPECT_EQ(ModeNames(DisabledModeButtons(type, kIdnColumns[c], false)), expected[type][c])
          << "type " << type << ", IΔn index " << kIdnColumns[c];
    }
  }
}

TEST(RcdModeButtons, ServiceModeLeavesOnlyTheOneTimesAndHalfTests) {
  for (int type = 0; type < 9; ++type) {
    for (int idn = 0; idn < 7; ++idn) {
      const unsigned d = DisabledModeButtons(type, idn, true);
      // The mask 0b111101 takes bit 1 (x1) out of the comparison, because the service rule leaves
      // that button to the type and current. Of the rest, bits 0, 3, 4 and 5 must be set and bit 2
      // clear, which is 0b111001.
      EXPECT_EQ(d & 0b111101u, 0b111001u) << "type " << type << ", IΔn index " << idn;
      EXPECT_EQ(d & (1u << kHalfMode), 0u) << "the half test is always offered";
    }
  }
  // Type 12 has no table row, yet the result is not 0: the service rule adds bits 0, 3, 4 and 5 on
  // its own. Without service mode an unknown type disables nothing.
  EXPECT_EQ(ModeNames(DisabledModeButtons(12, 1, true)), "x2 x5 ramp auto") << "an unknown type: the service rule alone";
}

// The arguments sit just past either end: types and modes at 9 or 6, currents at 7 (valid indexes
// end at 6) and type -1. The rules must answer 0 for them, which leaves every button enabled.
TEST(RcdSelectionRules, ValuesOutsideTheTablesDisableNothing) {
  EXPECT_EQ(DisabledTypeButtons(9, 1), 0u);
  EXPECT_EQ(DisabledTypeButtons(0, 7), 0u);
  EXPECT_EQ(DisabledIdnButtons(-1, 0), 0u);
  EXPECT_EQ(DisabledIdnButtons(0, 6), 0u);
  EXPECT_EQ(DisabledModeButtons(9, 1, false), 0u);
  EXPECT_EQ(DisabledModeButtons(1, 7, false), 0u);
}

// A type change falls back to mode 1 at current index 1, so that pair has to stay selectable for
// each of the nine types. Bit 1 means x1 in the first mask and 30 mA in the second.
TEST(RcdSelectionRules, TheTypeChangeDefaultIsNeverForbidden) {
  for (int type = 0; type < 9; ++type) {
    EXPECT_EQ(DisabledModeButtons(type, 1, false) & (1u << 1), 0u) << "1 × IΔn at 30 mA, type " << type;
    EXPECT_EQ(DisabledIdnButtons(type, 1) & (1u << 1), 0u) << "30 mA in mode 1, type " << type;
  }
}

TEST(RcdMeasurementTab, FallbackRulesInTheirRowOrder) {
  struct Case {
    int type, idn, mode;
    const char* disabled;
    const char* enabled;
    int newMode;  // -1: none
  };
  // In these rows the new mode is 2 (half) when the current mode is one of those disabled, and
  // absent otherwise. Type 2 at index 0 in mode 0 differs: x2 is disabled, but no new mode is
  // given. Type 3 at index 5 joins two rules, "ramp" from the first row and "x5 auto" from the
  // type's row.
  const Case cases[] = {
      {3, 1, 4, "ramp", "none", 2},
      {3, 1, 1, "none", "none", -1},
      {0, 5, 3, "x5 auto", "none", 2},
      {0, 5, 0, "x5 auto", "none", -1},
      {3, 5, 4, "x5 ramp auto", "none", 2},  // the first row and a type row
      {1, 5, 0, "x2 x5 ramp auto", "none", 2},
      {4, 5, 4, "x2 x5 ramp auto", "none", 2},
      {1, 5, 1, "x2 x5 ramp auto", "none", -1},
      {1, 4, 5, "x5 auto", "none", 2},
      {4, 6, 3, "x5 auto", "none", 2},
      {1, 6, 0, "x5 auto", "none", -1},
      {2, 0, 0, "x2", "none", -1},
      {5, 2, 3, "x2", "none", -1},
      {2, 3, 0, "x2 x5 auto", "none", 2},
      {5, 4, 1, "x2 x5 auto", "none", -1},
      {2, 5, 1, "x2 x1 x5 ramp auto", "none", 2},
      {5, 6, 4, "x2 x1 x5 ramp auto", "none", 2},
      {2, 6, 2, "x2 x1 x5 ramp auto", "none", -1},
      {6, 1, 0, "x2 x5 ramp auto", "x1 half", 2},
      {7, 3, 1, "x2 x5 ramp auto", "x1 half", -1},
      {8, 5, 2, "x2 x5 ramp auto", "x1 half", -1},
      {8, 0, 5, "x2 x5 ramp auto", "x1 half", 2},
      {0, 1, 0, "none", "none", -1},
      {11, 1, 4, "none", "none", -1},
  };
  for (const Case& c : cases) {
    const MeasurementTabRules r = MeasurementTabFallback(c.type, c.idn, c.mode);
    EXPECT_EQ(ModeNames(r.disableModes), c.disabled) << "type " << c.type << " idn " << c.idn << " mode " << c.mode;
    EXPECT_EQ(ModeNames(r.enableModes), c.enabled) << "type " << c.type << " idn " << c.idn << " mode " << c.mode;
    // The rule returns an empty optional when the mode is to stay; value_or turns that into the -1
    // of the table.
    EXPECT_EQ(r.newMode.value_or(-1), c.newMode) << "type " << c.type << " idn " << c.idn << " mode " << c.mode;
  }
}

// General types are 0 to 2 and selective ones 3 to 5 in the shape order AC, A, B, but the delayed
// ones run A = 6, B = 7, AC = 8. A type number therefore can't be computed from shape and
// characteristic by simple arithmetic, and the loop checks that both directions agree for all
// nine.
TEST(RcdTypes, PairsOfShapeAndCharacteristic) {
  EXPECT_EQ(TypeOf(kShapeAC, kGeneral), 0);
  EXPECT_EQ(TypeOf(kShapeB, kGeneral), 2);
  EXPECT_EQ(TypeOf(kShapeA, kSelective), 4);
  EXPECT_EQ(TypeOf(kShapeAC, kDelayed), 8);
  EXPECT_EQ(TypeOf(kShapeA, kDelayed), 6);
  EXPECT_EQ(TypeOf(kShapeB, kDelayed), 7);
  for (int t = 0; t < 9; ++t) {
    const auto row = TypeRowOf(t);
    ASSERT_TRUE(row);
    EXPECT_EQ(TypeOf(row->shape, row->characteristic), t);
  }
  EXPECT_FALSE(TypeRowOf(9));
  EXPECT_FALSE(TypeRowOf(-1));
}

TEST(RcdCaptions, ModeRunsCurrentsAndPolarity) {
  using R = std::vector<CaptionRun>;
  EXPECT_EQ(ModeCaptionRuns(0, 1), (R{{u"t", 22}, {u"/2I", 17}, {u"ΔN", 17}}));
  EXPECT_EQ(ModeCaptionRuns(2, 1), (R{{u"t", 22}, {u"/½I", 17}, {u"ΔN", 17}}));
  // At current index 5 (1000 mA) the x5 test is captioned 4I; AutoFiveLabel below does the same
  // for indexes 5 and 6. An unknown index such as 7 keeps the ordinary 5I.
  EXPECT_EQ(ModeCaptionRuns(3, 5), (R{{u"t", 22}, {u"/4I", 17}, {u"ΔN", 17}}));
  EXPECT_EQ(ModeCaptionRuns(3, 7), (R{{u"t", 22}, {u"/5I", 17}, {u"ΔN", 17}}));
  EXPECT_EQ(ModeCaptionRuns(4, 0), (R{{u"I", 22}, {u"Δ", 17}}));
  EXPECT_EQ(ModeCaptionRuns(5, 0), (R{{u"AUTO", 0}}));
  EXPECT_TRUE(ModeCaptionRuns(6, 0).empty());
  EXPECT_EQ(ModeHeaderTextId(3, 2), 155);
  EXPECT_EQ(ModeHeaderTextId(3, 7), 151);
  EXPECT_EQ(ModeHeaderTextId(9, 0), 0);
  EXPECT_EQ(IdnCaption(6), u"650 mA");
  EXPECT_EQ(IdnCaption(5), u"1000 mA");
  EXPECT_EQ(IdnCaption(7), u"");
  EXPECT_EQ(PolarityCaption(1), u"NEG");
  EXPECT_EQ(PolarityCaption(2), u"");
  EXPECT_EQ(AutoFiveLabel(4), u"t/5I");
  EXPECT_EQ(AutoFiveLabel(5), u"t/4I");
  EXPECT_EQ(AutoFiveLabel(6), u"t/4I");
}

TEST(RcdTripTime, WindowsOfTheSingleTests) {
  struct Case {
    int type, mode;
    float delay, ms;
    bool pass;
  };
  // Both ends of a window belong to it: type 4 at x1 passes at 130 and 500 ms and fails at 129 and
  // 501. For delayed types the window starts at the delay and lasts 300 ms, so a delay of 100
  // gives 100 to 400 ms. The half test and an unknown type have no window and fail at any of the
  // times tried.
  const Case cases[] = {
      {1, 1, 0, 300, true},   {1, 1, 0, 301, false},  {4, 1, 0, 129, false}, {4, 1, 0, 130, true},
      {4, 1, 0, 500, true},   {4, 1, 0, 501, false},  {2, 3, 0, 150, true},  {2, 3, 0, 151, false},
      {0, 3, 0, 40, true},    {0, 3, 0, 41, false},   {5, 3, 0, 59, false},  {5, 3, 0, 60, true},
      {5, 3, 0, 200, true},   {3, 3, 0, 50, true},    {3, 3, 0, 151, false}, {0, 0, 0, 150, true},
      {0, 0, 0, 151, false},  {3, 0, 0, 59, false},   {3, 0, 0, 60, true},   {3, 0, 0, 200, true},
      {6, 1, 100, 99, false}, {6, 1, 100, 100, true}, {7, 0, 100, 400, true}, {8, 3, 100, 401, false},
      {1, 2, 0, 10, false},   {6, 2, 100, 150, false}, {9, 1, 0, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TripTimePasses(c.type, c.mode, c.delay, c.ms), c.pass)
        << "type " << c.type << " mode " << c.mode << " delay " << c.delay << " at " << c.ms << " ms";
  }
}

// The board's times outside 0 … 1000 ms (99999, -20) were shown raw and,
// with a window reaching 1000 ms, could pass.
TEST(RcdTripTime, OutsideItsRangeAtTheBoundAndNoPass) {
  // Negative zero counts as zero and is in range, since -0.0 is not less than 0. Both bounds
  // belong to the range: 1000 is shown as it is, while 1001 is shown as ">1000" and stored as
  // 1000.
  const struct {
    float ms;
    const char16_t* text;
    float stored;
    bool inRange;
  } cases[] = {{-20.0f, u"<0", 0.0f, false},   {-1.0f, u"<0", 0.0f, false},       {-0.0f, u"0", 0.0f, true},
               {0.0f, u"0", 0.0f, true},       {1000.0f, u"1000", 1000.0f, true}, {1001.0f, u">1000", 1000.0f, false},
               {99999.0f, u">1000", 1000.0f, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(TripTimeText(c.ms), c.text) << c.ms << " ms";
    EXPECT_EQ(BoundedTripTime(c.ms), c.stored) << c.ms << " ms";
    EXPECT_EQ(IsTripTimeInRange(c.ms), c.inRange) << c.ms << " ms";
  }
  // A delayed device's window at the longest delay ends at the range's end;
  // one from a longer stored delay reaches past it, and still nothing beyond
  // 1000 ms passes.
  EXPECT_TRUE(TripTimePasses(6, 1, 700.0f, 1000.0f));
  // The delay of 800 would give a window of 800 to 1100 ms, which contains 1001, so it is the
  // range check that refuses it. With a delay of 700 the window ends at exactly 1000 and that
  // value passes.
  EXPECT_FALSE(TripTimePasses(6, 1, 800.0f, 1001.0f));
  EXPECT_FALSE(TripTimePasses(1, 1, 0.0f, -20.0f));
}

// The verdict is taken on the rounded time, so rounding decides at a bound. With the 40 ms limit
// of type 0 at x5, 40.4 becomes 40 and passes, while 40.5 becomes 41 and fails. Rounding half to
// even would give 40 for 40.5 and let it pass.
TEST(RcdTripTime, RoundsHalfAwayFromZeroInSinglePrecision) {
  EXPECT_EQ(RoundedTripTime(40.4f), 40.0f);
  EXPECT_EQ(RoundedTripTime(40.5f), 41.0f);
  EXPECT_EQ(RoundedTripTime(-0.5f), -1.0f);
  EXPECT_TRUE(TripTimePasses(0, 3, 0, RoundedTripTime(40.4f)));
  EXPECT_FALSE(TripTimePasses(0, 3, 0, RoundedTripTime(40.5f)));
}

TEST(RcdRamp, TripCurrentBetweenTheTypeFactorsAndIdn) {
  struct Case {
    float ma;
    int idn, type;
    bool pass;
  };
  // The upper bound is IΔn itself: 30.0 passes at 30 mA and 30.1 fails. The lower bound is half of
  // IΔn for types 0, 3 and 8, and 7.5 mA at 30 mA for the others. At 10 mA type 1 passes with 1.75
  // although a quarter would be 2.5, so that current has its own factor. An unknown index acts as
  // 0 mA, which leaves 0.0 as the passing value.
  const Case cases[] = {
      {15.0f, 1, 0, true},  {14.9f, 1, 0, false}, {30.0f, 1, 0, true},  {30.1f, 1, 0, false},
      {1.75f, 0, 1, true},  {1.7f, 0, 1, false},  {7.5f, 1, 1, true},   {7.4f, 1, 1, false},
      {30.0f, 1, 1, true},  {7.5f, 1, 4, true},   {7.5f, 1, 6, true},   {7.5f, 1, 2, true},
      {7.4f, 1, 7, false},  {5.0f, 0, 3, true},   {4.9f, 0, 8, false},  {325.0f, 6, 0, true},
      {0.0f, 7, 0, true},   {0.1f, 7, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRampCurrentInLimits(c.ma, c.idn, c.type), c.pass)
        << c.ma << " mA, IΔn index " << c.idn << ", type " << c.type;
  }
}

TEST(RcdAutoSequence, StepWindows) {
  struct Case {
    int type, step;
    float ms;
    bool pass;
  };
  // Steps 2 and 3 use the x1 windows and steps 4 and 5 the x5 windows of the single tests, for
  // instance 60 to 200 ms for type 5 at step 5. Steps 0 and 1 are half tests and have no window,
  // like step 6, which does not exist.
  const Case cases[] = {
      {1, 2, 300, true}, {1, 3, 301, false}, {3, 2, 129, false}, {4, 3, 500, true},
      {0, 4, 40, true},  {1, 5, 41, false},  {2, 4, 150, true},  {5, 5, 60, true},
      {5, 4, 200, true}, {5, 4, 201, false}, {3, 4, 49, false},  {4, 5, 150, true},
  };
  for (const Case& c : cases) {
    const auto w = AutoStepWindow(c.type, c.step);
    ASSERT_TRUE(w) << "step " << c.step;
    EXPECT_EQ(w->Contains(c.ms), c.pass) << "type " << c.type << " step " << c.step << " at " << c.ms;
  }
  EXPECT_FALSE(AutoStepWindow(1, 0));
  EXPECT_FALSE(AutoStepWindow(1, 1));
  EXPECT_FALSE(AutoStepWindow(1, 6));
}

// The last digit is the polarity plus 2 when the first argument is true. The bytes of ">01P250::"
// add up to 506, and 506 - 256 = 250, so it is by coincidence that the checksum repeats the
// command number here.
TEST(RcdFrames, ParameterFrameByContactVoltageAndPolarity) {
  EXPECT_EQ(ParameterFrame(false, 0), ">01P250::250\r\n");
  EXPECT_EQ(ParameterFrame(false, 1), ">01P251::251\r\n");
  EXPECT_EQ(ParameterFrame(true, 0), ">01P252::252\r\n");
  EXPECT_EQ(ParameterFrame(true, 1), ">01P253::253\r\n");
}

TEST(RcdFrames, SingleTestStartFrames) {
  struct Case {
    int mode, type, idn;
    bool service;
    const char* frame;
  };
  // The digit after "S2" is a mode code, not the mode number: mode 0 sends 2, mode 1 sends 1, mode
  // 2 sends 0, and modes 3 and 4 send themselves. The next digit is the type, with delayed types
  // 6, 7 and 8 sent as 1, 2 and 0. Service mode turns S into M, six less in the checksum (149
  // becomes 143).
  const Case cases[] = {
      {1, 1, 1, false, ">01S211:30:093\r\n"},
      {1, 2, 1, false, ">01S212:30:094\r\n"},
      {0, 8, 6, false, ">01S220:650:149\r\n"},
      {0, 8, 6, true, ">01M220:650:143\r\n"},
      {4, 4, 5, false, ">01S244:1000:193\r\n"},
      {3, 3, 0, false, ">01S233:10:095\r\n"},
      {3, 0, 2, false, ">01S230:100:140\r\n"},
      {1, 6, 3, true, ">01M211:300:135\r\n"},
      {0, 7, 4, false, ">01S222:500:145\r\n"},
      {2, 0, 1, false, ">01S200:30:091\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleTestStartFrame(c.mode, c.type, c.idn, c.service).value_or("none"), c.frame)
        << "mode " << c.mode << " type " << c.type << " idn " << c.idn;
  }
}

TEST(RcdFrames, CombinationsWithoutAStartFrameAreRefused) {
  // The refusal belongs to the pair, not to the ramp or the selective types as such: type 4 with
  // the same mode and current gets its frame below.
  EXPECT_FALSE(SingleTestStartFrame(4, 5, 1, false)) << "ramp with selective B";
  EXPECT_FALSE(SingleTestStartFrame(1, 9, 1, false)) << "a type above 8";
  EXPECT_FALSE(SingleTestStartFrame(5, 1, 1, false)) << "the AUTO mode has no single frame";
  EXPECT_FALSE(SingleTestStartFrame(1, 1, 7, false)) << "an unknown IΔn";
  EXPECT_FALSE(SingleTestStartFrame(-1, 1, 1, false));
  EXPECT_TRUE(SingleTestStartFrame(4, 4, 1, false));
}

TEST(RcdFrames, AutoStepStartFramesAlwaysUseS) {
  // Steps come in pairs of one test, in the order half, x1, x5. Both steps of a pair send the same
  // frame, because the frame has no field for the polarity; AutoStepPolarity gives 0 for even and
  // 1 for odd steps.
  const char* expected[6] = {">01S201:30:092\r\n", ">01S201:30:092\r\n", ">01S211:30:093\r\n",
                             ">01S211:30:093\r\n", ">01S231:30:095\r\n", ">01S231:30:095\r\n"};
  for (int step = 0; step < 6; ++step) {
    EXPECT_EQ(AutoStepStartFrame(step, 1, 1).value_or("none"), expected[step]) << "step " << step;
    EXPECT_EQ(AutoStepPolarity(step), step % 2);
  }
  EXPECT_EQ(AutoStepStartFrame(4, 3, 1).value_or("none"), ">01S233:30:097\r\n");
  EXPECT_FALSE(AutoStepStartFrame(6, 1, 1));
  EXPECT_FALSE(AutoStepStartFrame(0, 9, 1));
}

TEST(RcdFormattedTexts, OnlyTheFirstDocumentedConversionTakesTheArgument) {
  struct Case {
    const char16_t* text;
    const char16_t* shown;
  };
  // A width is honoured ("%3d" pads 30 to three characters), a conversion of the other kind is
  // stepped over and left as text, and after the first replacement the rest is copied unchanged. A
  // lone % at the end must not make the scan read past the text.
  const Case numbers[] = {
      {u"WAIT %d s", u"WAIT 30 s"},
      {u"WAIT %3d s", u"WAIT  30 s"},
      {u"NO CONVERSION", u"NO CONVERSION"},
      {u"%s then %d", u"%s then 30"},
      {u"%n %d %d", u"%n 30 %d"},
      {u"100%", u"100%"},
      {u"%", u"%"},
  };
  for (const Case& c : numbers) EXPECT_EQ(FormatWithNumber(c.text, 30), c.shown) << "number into " << (void*)c.text;
  EXPECT_EQ(FormatWithString(u"UC %s", u"> 50 V"), u"UC > 50 V");
  // Both %S and %s take a string argument, so the %S that comes first is replaced and the later %s
  // stays.
  EXPECT_EQ(FormatWithString(u"%d %n UC %S %s", u"> 25 V"), u"%d %n UC > 25 V %s");
  EXPECT_EQ(FormatWithString(u"UC", u"> 25 V"), u"UC");
}

TEST(RcdFormattedTexts, AreCutAtTheBufferEnd) {
  // 98 characters and the two digits of 60 make exactly 100, the maximum, and fit whole. With 99
  // characters in front there is room for one digit, so the text ends in 6.
  const std::u16string longText = std::u16string(98, u'x') + u"%d";
  const std::u16string shown = FormatWithNumber(longText, 60);
  EXPECT_EQ(shown.size(), kFormattedTextMax);
  EXPECT_EQ(shown.substr(98), u"60");
  EXPECT_EQ(FormatWithNumber(std::u16string(99, u'x') + u"%d", 60).back(), u'6');
}

}  // namespace
}  // namespace rcd
