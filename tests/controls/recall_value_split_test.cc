/*
 * Checks how a stored result text is cut into a number and a unit, and how a recalled value is
 * judged again. A parameterized suite sends each text through three split functions, which in
 * these cases agree on the number and differ only in what they make of an empty text. The
 * remaining tests judge value texts against limits given as text or as a number, then combine a
 * stored outcome code with a reread verdict. No state passes from one case to the next.
 */
#include "controls/recall_value_split.h"

#include <gtest/gtest.h>

#include "platform/core/text.h"

namespace {

std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

// The label also becomes the test's name, so it must be unique and hold only letters, digits or
// underscores. Rows are filled by position: reordering the string members would still compile but
// shift the expectations.
struct SplitCase {
  const char* label;
  std::u16string text;
  // Number and unit of the main result, of a run-label line and of a plain
  // line ("-" for a plain line left unchanged).
  std::u16string number, mainUnit, lineUnit, plainUnit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class ValueSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(ValueSplitTest, EachOperationShowsItsNumberAndUnit) {
  const SplitCase& c = GetParam();
  const ValueParts main = MainResultParts(c.text);
  EXPECT_EQ(Utf8(main.number), Utf8(c.number));
  EXPECT_EQ(Utf8(main.unit), Utf8(c.mainUnit));
  const ValueParts line = ResultLineParts(c.text);
  EXPECT_EQ(Utf8(line.number), Utf8(c.number));
  EXPECT_EQ(Utf8(line.unit), Utf8(c.lineUnit));
  const std::optional<ValueParts> plain = PlainResultLineParts(c.text);
  // "-" stands for no result at all, which an empty unit could not express: "150" has no unit and
  // still gives a value.
  if (c.plainUnit == u"-") {
    EXPECT_FALSE(plain.has_value()) << "an empty text leaves a plain line unchanged";
  } else {
    // Stops the test here, because reading an empty optional below would be undefined.
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(Utf8(plain->number), Utf8(c.number));
    EXPECT_EQ(Utf8(plain->unit), Utf8(c.plainUnit));
  }
}

// The blank goes with the unit, so number and unit joined give the text back unless the unit was
// cut: 19 characters are the blank and A to R.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValueSplitTest,
    testing::Values(
        SplitCase{"NumberAndUnit", u"0.09 \u03A9", u"0.09", u" \u03A9", u" \u03A9", u" \u03A9"},
        SplitCase{"MarkerStaysWithTheNumber", u">20.0 M\u03A9", u">20.0", u" M\u03A9", u" M\u03A9", u" M\u03A9"},
        SplitCase{"OnlyTheFirstBlankSplits", u"1.20 k W", u"1.20", u" k W", u" k W", u" k W"},
        SplitCase{"NoBlank", u"150", u"150", u"", u"", u""},
        SplitCase{"LeadingBlankAloneIsNoSplit", u" 230", u" 230", u"", u"", u""},
        SplitCase{"LeadingBlankThenASplit", u" 230 V", u" 230", u" V", u" V", u" V"},
        SplitCase{"TrailingBlank", u"5 ", u"5", u" ", u" ", u" "},
        SplitCase{"Empty", u"", u"", u"", u"", u"-"},
        // The unit buffer holds 19 characters: a longer unit is cut, the blank
        // counting where it is kept.
        SplitCase{"LongUnitIsCut", u"1 ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"1", u" ABCDEFGHIJKLMNOPQR",
                  u" ABCDEFGHIJKLMNOPQR", u" ABCDEFGHIJKLMNOPQR"}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.label); });

// A stored value judged again against its limit text, for a row stored
// without an outcome: markers, prefixes of both texts, a negative reading.
TEST(RecalledValueTest, MarkersPrefixesAndSignsAreReadAsThePageWroteThem) {
  // A value's half step is half of its last shown digit: 0.3 may stand for 0.25, which is within
  // 0.26, while 3.6 stands for at least 3.55 and fails 3.5.
  const struct {
    std::u16string value, limit;
    bool minimum, passes;
  } cases[] = {
      {u">5.06 kVA", u"6 VA", false, false},          {u"5.06 kVA", u"6.00 kVA", false, true},
      {u"500 k\u03A9", u"1.00 M\u03A9", true, false}, {u"1.20 M\u03A9", u"1000 k\u03A9", true, true},
      {u"<0 M\u03A9", u"0 M\u03A9", true, false},     {u"-0.0 M\u03A9", u"0.0 M\u03A9", true, false},
      {u">20.0 M\u03A9", u"1.00 M\u03A9", true, true}, {u"<0.01 \u03A9", u"0.30 \u03A9", false, true},
      {u"900 mA", u"1.00 A", false, true},             {u"3.6 mA", u"3.5 mA", false, false},
      {u"0.3 \u03A9", u"0.26 \u03A9", false, true},    {u"25 m", u"20 m", false, false},
      // Over range at a maximum's number, or within its half step.
      {u">3.50 mA", u"3.50 mA", false, false},         {u">1000 mA", u"999.6 mA", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecalledValuePasses(c.value, c.limit, c.minimum), c.passes)
        << Utf8(c.value) << " against " << Utf8(c.limit) << (c.minimum ? " as a minimum" : " as a maximum");
  }
  // 1.20 kW is 1200 W with a half step of 5 W, so it can stand for 1195 W and pass 1199 only where
  // the half step counts. A ">" takes that allowance away.
  EXPECT_FALSE(RecalledValuePasses(u"1.20 kW", 1199.0, false, HalfStep::Ignored));
  EXPECT_TRUE(RecalledValuePasses(u"1.20 kW", 1199.0, false, HalfStep::Counts));
  EXPECT_FALSE(RecalledValuePasses(u">1.20 kW", 1199.0, false, HalfStep::Counts));
}

TEST(RecalledValueTest, AStoredOutcomeDecidesAndOnlyItsAbsenceRereads) {
  // Chosen opposite to what codes 0 and 2 must give, so a verdict wrongly taken from the reread
  // would show; code 3 below gets the reverse for the same reason.
  const RecallVerdict reread{true, true};
  EXPECT_EQ(StoredOrRereadVerdict(0, reread), (RecallVerdict{false, false}));
  EXPECT_EQ(StoredOrRereadVerdict(1, reread), (RecallVerdict{true, false}));
  EXPECT_EQ(StoredOrRereadVerdict(2, reread), (RecallVerdict{false, false}));
  EXPECT_EQ(StoredOrRereadVerdict(3, RecallVerdict{false, false}), (RecallVerdict{true, true}));
  EXPECT_EQ(StoredOrRereadVerdict(-1, reread), reread);
}

}  // namespace
