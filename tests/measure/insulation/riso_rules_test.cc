// The insulation test's plain rules: start frames, voltages and their
// result-box forms, the verdict and the function codes.
#include "measure/insulation/riso_rules.h"

#include <gtest/gtest.h>

namespace insulation {
namespace {

// The first digit after S4 is the voltage index, the second the board's mode digit: page modes 0,
// 1, 2, 3 become 0, 3, 1, 2. The three digits before the line end are the sum of the preceding
// characters modulo 256, padded with zeros. For ">01S400::" the sum is 506, giving 250; for
// ">01S433::" it is 512, giving 000.
TEST(RisoStartFrame, EveryModeAndVoltage) {
  // Rows: page modes 0-3; columns: voltage indexes 0-3.
  const char* const expected[4][4] = {
      {">01S400::250\r\n", ">01S410::251\r\n", ">01S420::252\r\n", ">01S430::253\r\n"},
      {">01S403::253\r\n", ">01S413::254\r\n", ">01S423::255\r\n", ">01S433::000\r\n"},
      {">01S401::251\r\n", ">01S411::252\r\n", ">01S421::253\r\n", ">01S431::254\r\n"},
      {">01S402::252\r\n", ">01S412::253\r\n", ">01S422::254\r\n", ">01S432::255\r\n"},
  };
  for (int mode = 0; mode < 4; ++mode) {
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(RisoStartFrame(mode, v), expected[mode][v]) << "mode " << mode << " voltage " << v;
    }
  }
  EXPECT_EQ(RisoBoardModeDigit(7), -1);
}

TEST(RisoVoltages, NominalCaptionAndShownReading) {
  const struct {
    int index;
    float volts;
    const char16_t* caption;
  } cases[] = {{0, 100, u"100 V"}, {1, 250, u"250 V"}, {2, 500, u"500 V"}, {3, 1000, u"1000 V"},
               {4, 0, u""},        {-1, 0, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(RisoNominalVoltage(c.index), c.volts) << c.index;
    EXPECT_EQ(RisoVoltageCaption(c.index), c.caption) << c.index;
  }
  // Readings below 10 V, negative ones included, are shown as 0; 10.0 itself is kept.
  EXPECT_EQ(RisoShownVoltage(9.99f), 0.0f);
  EXPECT_EQ(RisoShownVoltage(10.0f), 10.0f);
  EXPECT_EQ(RisoShownVoltage(-3.0f), 0.0f);
}

// Index 0 has only two ranges: the third starts at 101, beyond its maximum of 100. For the other
// indexes the number of the test voltage is also the largest result, so index 1 ends at 250.
TEST(RisoResultForm, RangesFollowTheTestVoltage) {
  EXPECT_EQ(RisoResultFormOf(0).maximum, 100.0f);
  ASSERT_EQ(RisoResultFormOf(0).ranges.size(), 2u);
  for (int index = 1; index < 4; ++index) {
    const RisoResultForm form = RisoResultFormOf(index);
    ASSERT_EQ(form.ranges.size(), 3u) << index;
    EXPECT_EQ(form.maximum, RisoNominalVoltage(index));
    EXPECT_EQ(form.ranges[0].to, 10.0f);
    EXPECT_EQ(std::u16string(form.ranges[0].format), u"%.2f");
    EXPECT_EQ(form.ranges[1].from, 10.0001f);
    EXPECT_EQ(std::u16string(form.ranges[1].format), u"%.1f");
    EXPECT_EQ(form.ranges[2].from, 101.0f);
    EXPECT_EQ(form.ranges[2].to, RisoNominalVoltage(index));
    EXPECT_EQ(std::u16string(form.ranges[2].format), u"%.0f");
  }
  EXPECT_TRUE(RisoResultFormOf(5).ranges.empty()) << "a damaged index changes no range";
  // This bound differs from the 10.0001 of the measuring form. The two are distinct even in single
  // precision, so the forms cannot be swapped here.
  EXPECT_EQ(RisoLoadingResultForm().ranges[1].from, 10.00001f);
}

// The checks have an order: without a value there is no verdict even if passed is set, and a
// failure is NotOk whatever the voltage. Only a pass looks at the voltage: exactly 500 at index 2
// is Ok, 99 at index 0 is Oks. Index 5 has a nominal voltage of 0, which a reading of 0 V already
// reaches.
TEST(RisoVerdict, ByValueLimitAndReachedVoltage) {
  const struct {
    bool hasValue, passed;
    float volts;
    int index;
    RisoVerdict verdict;
  } cases[] = {
      {false, true, 500.0f, 2, RisoVerdict::None},
      {true, false, 500.0f, 2, RisoVerdict::NotOk},
      {true, true, 500.0f, 2, RisoVerdict::Ok},
      {true, true, 499.6f, 2, RisoVerdict::Oks},  // shown as 500 V, judged unrounded
      {true, true, 998.0f, 3, RisoVerdict::Oks},
      {true, true, 99.0f, 0, RisoVerdict::Oks},
      {true, true, 0.0f, 5, RisoVerdict::Ok},  // an unknown index counts as reached
      {true, false, 0.0f, 5, RisoVerdict::NotOk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RisoVerdictOf(c.hasValue, c.passed, c.volts, c.index), c.verdict)
        << c.hasValue << c.passed << " " << c.volts << " V index " << c.index;
  }
}

// The codes do not rise with the mode, and a mode outside 0-3 gets 1. A saved record carries the
// same code in VISTORN_CODE and in byte 1 of its safety header, so a change here alters stored
// data.
TEST(RisoFunctionCode, ByMode) {
  const std::pair<int, int> cases[] = {{0, 20}, {1, 29}, {2, 21}, {3, 24}, {4, 1}, {-1, 1}};
  for (auto [mode, code] : cases) EXPECT_EQ(RisoVistornCode(mode), code) << mode;
}

}  // namespace
}  // namespace insulation
