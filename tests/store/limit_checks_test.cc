// Value texts against limit texts, as the stored verdicts are made: equal,
// within and beyond half a unit of the last shown decimal, out-of-range
// markers, unit prefixes, and texts without a number.
#include "store/limit_checks.h"

#include <gtest/gtest.h>

namespace store {
namespace {

// Tables of value and limit texts are run row by row through CheckValueAgainstLimit and
// CheckScaledValueAgainstLimit, and RoundingHalfStep is checked on its own. The value text
// supplies the number, a possible ">" or "<" marker and the count of decimals that sets the
// tolerance; the decimals of the limit text play no part in that. The scaled check also applies
// the unit prefixes of both texts, which the plain check ignores. The tests share no state, so
// their order does not matter.
constexpr bool kMaximum = false;
constexpr bool kMinimum = true;

// One row of a table, used for both check functions.
struct Case {
  // Its decimals set the tolerance: "1.01" against "1.000000" is judged with 0.005, not with the
  // 1.0 that six decimals would give.
  const char16_t* value;
  const char16_t* limit;
  // Picks the side on which the tolerance helps: above the limit for a maximum, below it for a
  // minimum.
  bool minimumLimit;
  bool passes;
  // Printed when the row fails, since the line number of the shared EXPECT_EQ cannot tell the rows
  // apart.
  const char* why;
};

TEST(CheckValueAgainstLimit, JudgesByTheShownDecimals) {
  const Case cases[] = {
      {u"0.20", u"0.2", kMaximum, true, "equal to a maximum"},
      {u"0.21", u"0.2", kMaximum, false, "0.01 beyond is more than the half step 0.005"},
      {u"0.2", u"0.24", kMaximum, true, "below a maximum"},
      {u"0.3", u"0.26", kMaximum, true, "0.04 beyond is less than the half step 0.05"},
      {u"1.9", u"2.0", kMinimum, false, "below a minimum by more than 0.05"},
      {u"1.96", u"2.0", kMinimum, false, "0.04 short is more than the half step 0.005"},
      {u"2.0", u"2.0", kMinimum, true, "equal to a minimum"},
      {u"1.9", u"1.94", kMinimum, true, "0.04 short is less than the half step 0.05"},
      {u"2.5", u"2.0", kMinimum, true, "above a minimum"},
      {u"3 M\u03A9", u"2", kMinimum, true, "a unit after the number is ignored"},
      // Texts as the earth-continuity records hand them over.
      {u"1.00 \u03A9", u"1.000000", kMaximum, true, "equal, the limit printed with %f"},
      {u"1.00 \u03A9", u"0.996000", kMaximum, true, "within half of the last shown digit"},
      {u"1.01 \u03A9", u"1.000000", kMaximum, false, "a whole shown digit beyond"},
      {u"1.001 \u03A9", u"1.000000", kMaximum, false, "three decimals leave half a thousandth"},
      {u"12 V", u"12.4", kMaximum, true, "no decimals: the half step is 0.5"},
      {u"13 V", u"12.4", kMaximum, false, "no decimals, 0.6 beyond"},
      {u"1.123456 A", u"0.1", kMaximum, false, "six decimals: the half step 1.0, 1.02 beyond"},
      {u"0.1234567 A", u"0.12", kMaximum, true, "seven decimals: 1.0 covers the difference"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckValueAgainstLimit(c.value, c.limit, c.minimumLimit), c.passes) << c.why;
  }
}

// A ">" adds 100000 to the number when the limit is a maximum, and a "<" subtracts 100000 when it
// is a minimum, so an out-of-range reading fails any limit of ordinary size. In the other two
// pairings the number stands as written. For ">>19.99" the sum is 100019.99, which equals the
// limit in the last row; adding the offset twice would give 200019.99 and fail.
TEST(CheckValueAgainstLimit, OutOfRangeMarkers) {
  const Case cases[] = {
      {u">19.99 \u03A9", u"20.000000", kMaximum, false, "\">\" fails a maximum of ordinary size"},
      {u">1999", u"100000", kMaximum, false, "1999 + 100000 lies above 100000"},
      {u">1999", u"101999", kMaximum, true, "a maximum 100000 beyond the number"},
      {u">19.99", u"19.99", kMinimum, true, "\">\" against a minimum: the number alone, equal"},
      {u">19.99", u"25", kMinimum, false, "\">\" against a minimum: the number alone, short"},
      {u"<0.10 M\u03A9", u"0.05", kMinimum, false, "\"<\" fails a minimum of ordinary size"},
      {u"<0.10", u"-99999.95", kMinimum, true, "a minimum 100000 below the number"},
      {u"<0.10", u"0.2", kMaximum, true, "\"<\" against a maximum: the number alone"},
      {u"<0.10", u"0.05", kMaximum, false, "\"<\" against a maximum: the number alone, above"},
      {u">>19.99", u"20", kMaximum, false, "two markers add the offset once"},
      {u">>19.99", u"100019.99", kMaximum, true, "two markers add the offset once, equal"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckValueAgainstLimit(c.value, c.limit, c.minimumLimit), c.passes) << c.why;
  }
}

// The 0.5 rows fix the edge of the tolerance: an empty text reads as 0 with a half step of 0.5, so
// it passes a minimum of 0.4 but not one of exactly 0.5. The shortfall must be smaller than the
// half step.
TEST(CheckValueAgainstLimit, TextsWithoutANumberOrTooLong) {
  const Case cases[] = {
      {u"", u"0", kMaximum, true, "empty reads as 0, passes a maximum of 0"},
      {u"", u"0.4", kMinimum, true, "empty reads as 0 with the half step 0.5"},
      {u"", u"0.5", kMinimum, false, "empty reads as 0, fails a minimum of 0.5"},
      {u"---", u"3", kMaximum, true, "no number: 0 against a maximum"},
      {u"OK", u"1", kMinimum, false, "no number: 0 against a minimum of 1"},
      {u"1.5", u"", kMaximum, false, "an empty limit reads as 0"},
      // Only the first 12 characters are read: ">" at position 13 is outside.
      {u"            >5", u"1", kMaximum, true, "marker and number past 12 characters: 0"},
      {u"000000000001234", u"1", kMaximum, true, "the number is cut after 12 characters"},
      {u"000000000002234", u"1", kMaximum, false, "cut to 000000000002: 2 against 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckValueAgainstLimit(c.value, c.limit, c.minimumLimit), c.passes) << c.why;
  }
}

// The half step is scaled together with the value. 25.0 mA and 20 mA differ by 0.005 A, which an
// unscaled half step of 0.05 would let through. For "5 km m" the last letter gives 0.005, while
// the k would give 5000 and fail the limit of 5.
TEST(CheckScaledValueAgainstLimit, ScalesByUnitPrefixes) {
  const Case cases[] = {
      {u"25.0 mA", u"30 mA", kMaximum, true, "below in mA"},
      {u"25.0 mA", u"20 mA", kMaximum, false, "5 mA beyond is more than the half step 0.05"},
      {u"20.04 mA", u"20 mA", kMaximum, false, "0.04 mA beyond is more than 0.005"},
      {u"20.4 mA", u"20 mA", kMaximum, false, "0.4 mA beyond is more than 0.05"},
      {u"20.0 mA", u"20.04 mA", kMinimum, true, "0.04 mA short is less than 0.05 in milli units"},
      {u"1.2 k\u03A9", u"1000", kMaximum, false, "1200 lies above 1000"},
      {u"0.9 k\u03A9", u"1000", kMaximum, true, "900 lies below 1000"},
      {u"1.2 k\u03A9", u"1 k\u03A9", kMinimum, true, "both in k"},
      {u"0.5 A", u"600 mA", kMaximum, true, "500 mA against 600 mA"},
      {u"0.7 A", u"600 mA", kMaximum, false, "700 mA against 600 mA"},
      {u">20 mA", u"30 mA", kMaximum, false, "(20 + 100000) x 0.001 = 100.02 fails a limit in mA"},
      {u">20 mA", u"200", kMaximum, true, "100.02 passes a limit of 200 without prefix"},
      {u"<20 mA", u"30 mA", kMaximum, true, "\"<\" against a maximum: the number alone"},
      {u"5 MA", u"5 A", kMaximum, true, "only lower-case prefixes count"},
      {u"5 km m", u"5", kMaximum, true, "the last prefix letter decides"},
      {u"", u"0 mA", kMaximum, true, "empty reads as 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckScaledValueAgainstLimit(c.value, c.limit, c.minimumLimit), c.passes) << c.why;
  }
}

// Counts from 0 to 5 give 0.5 divided by ten per decimal; the two counts outside that range, 6 and
// -1, give 1.0. The "1.123456 A" and "0.1234567 A" rows above rest on this fallback.
TEST(RoundingHalfStep, HalfOfTheLastShownDigit) {
  const struct {
    int decimals;
    double step;
  } cases[] = {{0, 0.5}, {1, 0.05}, {2, 0.005}, {3, 0.0005}, {4, 0.00005}, {5, 0.000005}, {6, 1.0}, {-1, 1.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundingHalfStep(c.decimals), c.step) << c.decimals;
}

}  // namespace
}  // namespace store
