#include "controls/recall_value_split.h"

#include <gtest/gtest.h>

#include "platform/core/text.h"

namespace {

std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

struct SplitCase {
  const char* label;
  std::u16string text;
  // Number and unit of the main result, of a run-label line and of a plain
  // line ("-" for a plain line left unchanged).
  std::u16string number, mainUnit, lineUnit, plainUnit;
};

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
  if (c.plainUnit == u"-") {
    EXPECT_FALSE(plain.has_value()) << "an empty text leaves a plain line unchanged";
  } else {
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(Utf8(plain->number), Utf8(c.number));
    EXPECT_EQ(Utf8(plain->unit), Utf8(c.plainUnit));
  }
}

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

}  // namespace
