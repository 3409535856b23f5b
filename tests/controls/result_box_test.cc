// The result display from its real XAML: range lookup, rounding and
// verdicts, coded results, statistics, the unit texts, thresholds.
#include "tests/controls/limits_fixture.h"

namespace limits_test {
namespace {

using platform::ui::Image;
using platform::ui::TextBlock;
using platform::ui::Visibility;

constexpr std::uint32_t kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

// Each test gives the box its ranges itself, through ConfigureRpe or Configure. A test that
// replaces box_ has to configure the new one, while unit_ and limit_ stay the same objects
// throughout the test.
class ResultBoxTest : public LimitsTest {
 protected:
  void SetUp() override {
    LimitsTest::SetUp();
    box_ = Create<ResultBox>(ResultBox::kXamlId);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // box.
    ASSERT_TRUE(box_);
    unit_ = std::make_shared<TextBlock>();
    limit_ = Create<SetLimit>(SetLimit::kXamlId);
    limit_->Configure(0.0f, 20.0f, 2, 0, 1, nullptr);
    limit_->AddRange(0.0f, 20.0f, 2, 1, 1.0f, 0.01f);
    // The limit sits on the border of the two RPE ranges, so values just above it are shown with
    // two decimals and can share its digits.
    limit_->SetValue(2.0f);
  }

  // The RPE result: 3 decimals below 2 ohm, 2 up to 20.
  void ConfigureRpe(bool linkLimit) {
    // Has to come before the AddRange calls, since Configure empties the range table.
    box_->Configure(0.0f, 20.0f, 3, 1, linkLimit ? limit_ : nullptr);
    box_->AddRange(0.0f, 2.0f, 3, 1, 1.0f, u"%.3f");
    box_->AddRange(2.0f, 20.0f, 2, 1, 1.0f, u"%.2f");
    box_->AttachUnitText(unit_);
    ResetMeasurementResult(*box_);
  }

  std::string Text() { return Narrow(box_->TextElement()->Text()); }
  // Gives 0 when there is no brush. Its alpha is 0 too, so it can't equal one of the opaque
  // colours above.
  std::uint32_t Colour() {
    auto brush = box_->TextElement()->Foreground();
    return brush ? brush->Color() : 0;
  }
  bool GoodShown() { return box_->GoodFrame()->IsVisible(); }
  // The bad frame is also visible while no verdict has been given and after a reset, so it alone
  // doesn't prove a fail; check the outcome or the colour with it.
  bool BadShown() { return box_->BadFrame()->IsVisible(); }

  Ref<ResultBox> box_;
  Ref<TextBlock> unit_;
  Ref<SetLimit> limit_;
};

TEST_F(ResultBoxTest, ValuesAreRoundedInTheirRangeAndJudgedAgainstTheLimit) {
  enum Verdict { kNone, kPass, kFail };
  const struct {
    float value;
    bool limit;  // a limit of 2.0 linked
    const char* text;
    Verdict verdict;
    float shown;
  } cases[] = {
      {1.9996f, false, "2.00", kNone, 2.0f},  // rounds into the next range
      {0.0004f, false, "0.000", kNone, 0.0f},
      {1.5f, false, "1.500", kNone, 1.5f},
      {25.0f, false, ">20.00", kFail, 25.0f},  // above the ranges fails without a limit
      {-0.5f, true, "<0.000", kPass, -0.5f},
      {2.004f, true, "2.00", kPass, 2.0f},  // the same digits as the limit
      {2.006f, true, "2.01", kFail, 2.01f},
      {1.5f, true, "1.500", kPass, 1.5f},
      {25.0f, true, ">20.00", kFail, 25.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.limit ? " with the limit" : " without a limit"));
    // A new box for each row, because verdict and colour outlast a reset and could make a later
    // row pass by accident.
    box_ = Create<ResultBox>(ResultBox::kXamlId);
    ConfigureRpe(c.limit);
    box_->ShowNeutral();
    box_->SetOutcomeFlag(7);  // neither verdict
    box_->SetValue(c.value, false);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Narrow(unit_->Text()), "\u03A9");
    EXPECT_TRUE(box_->HasValue());
    EXPECT_NEAR(box_->GetDisplayedValue(), c.shown, 1e-5);
    switch (c.verdict) {
      case kNone:
        // Still the 7 set before the value: with no limit linked, a value inside the ranges must
        // not write an outcome.
        EXPECT_EQ(box_->GetOutcome(), 7);
        EXPECT_EQ(Colour(), kWhite);
        EXPECT_TRUE(BadShown());
        EXPECT_FALSE(GoodShown());
        break;
      case kPass:
        EXPECT_EQ(box_->GetOutcome(), 1);
        EXPECT_EQ(Colour(), kGreen);
        EXPECT_TRUE(GoodShown());
        EXPECT_FALSE(BadShown());
        break;
      case kFail:
        EXPECT_EQ(box_->GetOutcome(), 0);
        EXPECT_EQ(Colour(), kRed);
        EXPECT_TRUE(BadShown());
        EXPECT_FALSE(GoodShown());
        break;
    }
  }
}

TEST_F(ResultBoxTest, AValueInAGapBetweenRangesTakesTheLastRangesFormat) {
  box_->Configure(0, 100, 2, 1, nullptr);
  box_->AddRange(0.0f, 10.0f, 2, 1, 1.0f, u"%.2f");
  box_->AddRange(10.0001f, 100.0f, 1, 1, 1.0f, u"%.1f");
  // Lies between 10.0 and 10.0001, so neither range holds it. The first range's format would have
  // given "10.00".
  box_->SetValue(10.00005f, false);
  EXPECT_EQ(Text(), "10.0");
}

// A page's policy as the box sees it: the page's state, read on every value.
class SwitchablePolicy : public ResultBoxPolicy {
 public:
  // Hands out the current flag, so one policy object can serve all the rows below with its flags
  // changed in between.
  bool RoundsToRange() override { return rounds; }
  bool LooksUpRoundedValue() override { return looksUp; }
  std::atomic<bool> rounds{true}, looksUp{true};
};

// Two steps are told apart: rounding to the decimals of the measured value's range, then finding a
// range for the rounded value. 1.9996 becomes 2.000 in the first step and "2.00" in the second.
// Without rounding, the second lookup changes nothing here, as 1.9996 still lies in the first
// range.
TEST_F(ResultBoxTest, ThePagesPolicyDecidesRoundingAndTheSecondLookup) {
  const struct {
    bool policy;  // false: no policy handed (the defaults)
    bool rounds, looksUp;
    float value;
    const char* text;
    float shown;
  } cases[] = {
      {false, false, false, 1.9996f, "2.00", 2.0f},  // rounded, then found in the next range
      {true, true, true, 1.9996f, "2.00", 2.0f},
      {true, true, false, 1.9996f, "2.000", 2.0f},  // rounded, kept in the measured value's range
      {true, true, false, 1.5004f, "1.500", 1.5f},
      {true, false, true, 1.9996f, "2.000", 1.9996f},  // as measured: the format alone rounds
      {true, false, false, 1.5004f, "1.500", 1.5004f},
      {true, false, true, 2.0049f, "2.00", 2.0049f},
      {true, false, false, 25.0f, ">20.00", 25.0f},  // beyond the ranges the policy is not asked
      {true, true, false, -0.5f, "<0.000", -0.5f},
  };
  const auto policy = std::make_shared<SwitchablePolicy>();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.policy ? "" : " without a policy") +
                 (c.rounds ? " rounding" : " as measured") + (c.looksUp ? " looked up again" : " range kept"));
    box_ = Create<ResultBox>(ResultBox::kXamlId);
    // Rows without a policy leave the new box with its defaults; the flags set next don't reach
    // it.
    if (c.policy) box_->SetPolicy(policy);
    policy->rounds = c.rounds;
    policy->looksUp = c.looksUp;
    ConfigureRpe(true);  // the policy outlives Configure
    box_->SetValue(c.value, false);
    EXPECT_EQ(Text(), c.text);
    EXPECT_NEAR(box_->GetDisplayedValue(), c.shown, 1e-5);
  }

  // Handing null gives the defaults back.
  box_->SetPolicy(nullptr);
  // The box is still the last row's, whose policy rounds but keeps the range and would show
  // "2.000". "2.00" therefore proves that the defaults are back.
  box_->SetValue(1.9996f, false);
  EXPECT_EQ(Text(), "2.00");
}

// After a reset the largest value starts at 0 and the smallest at 100000, so a reading outside
// these bounds leaves one of them at its start value.
TEST_F(ResultBoxTest, StatisticsCountWhatTheyAreToldAndStartAfresh) {
  ConfigureRpe(false);
  box_->SetValue(-1.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatMaximum(), 0.0f) << "a negative value leaves the largest at 0";
  EXPECT_FLOAT_EQ(box_->GetStatMinimum(), -1.0f);

  ResetMeasurementResult(*box_);
  box_->SetValue(200000.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatMinimum(), 100000.0f) << "a value above 100000 never becomes the smallest";
  ResetMeasurementResult(*box_);
  // With true as the second argument the value is shown but not counted. If 5.0 were counted, the
  // maximum checked below would be 5.0 instead of 3.0.
  box_->SetValue(5.0f, true);
  EXPECT_EQ(box_->StatCount(), 0) << "the no-statistics flag counts nothing";
  box_->SetValue(3.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatMinimum(), 3.0f);
  EXPECT_FLOAT_EQ(box_->GetStatMaximum(), 3.0f);
  box_->SetValue(1.0f, false);
  box_->SetValue(2.0f, false);
  // The mean of 3, 1 and 2; the 5.0 shown before them has no part in it.
  EXPECT_FLOAT_EQ(box_->GetStatAverage(), 2.0f);
  box_->ShowMaximum();
  EXPECT_EQ(Text(), "3.00");
  EXPECT_EQ(box_->StatCount(), 3) << "the maximum is shown again without being counted";
}

// Mode 10 shows sequences and mode 4 shows pass or fail, so the same code reads differently: 1 is
// "1.3.2" in the first and "PASS" in the second.
TEST_F(ResultBoxTest, CodedResultsShowTheSequenceOrThePassFailText) {
  ConfigureRpe(false);
  box_->SetTextMode(10);
  box_->SetOutcomeFlag(7);
  ASSERT_TRUE(box_->SetOutcome(1));
  EXPECT_EQ(Text(), "1.3.2");
  EXPECT_EQ(box_->GetOutcome(), 7) << "a sequence alone changes no verdict";
  EXPECT_TRUE(box_->HasValue());
  box_->SetOutcome(2);
  EXPECT_EQ(Text(), "1.1.X");
  EXPECT_EQ(Colour(), kRed);
  EXPECT_EQ(box_->GetOutcome(), 0);
  // The blank before the unit is kept even when no unit follows.
  EXPECT_EQ(Narrow(box_->GetResultText()), "1.1.X ") << "no unit outside the numeric mode";

  box_->SetTextMode(4);
  box_->SetOutcome(1);
  EXPECT_EQ(Text(), "PASS");
  EXPECT_EQ(Colour(), kGreen);
  EXPECT_EQ(box_->GetOutcome(), 1);
  box_->SetOutcome(0);
  EXPECT_EQ(Text(), "FAIL");
  EXPECT_EQ(box_->GetOutcome(), 0);
  // Relies on the "FAIL" left by the call before it: an unknown code must leave that text
  // standing.
  box_->SetOutcome(5);
  EXPECT_EQ(Text(), "FAIL") << "other codes change no text";
  box_->SetTextMode(7);
  EXPECT_EQ(box_->Mode(), kPassFailTextMode);
}

// The phase page's sequence display: its own texts (not SetOutcome's), the
// verdict against the expected code, the code kept as the shown value.
TEST_F(ResultBoxTest, PhaseSequenceShowsItsTextAndJudgesAgainstTheExpectedCode) {
  ConfigureRpe(false);
  box_->SetTextMode(10);
  struct Case {
    int code;
    const char* text;
    int outcome;
  };
  // With 1 expected, only code 1 passes. Codes other than 0 and 1 share the text "1.1.X", yet each
  // is kept as its own number, so 7 reads back as 7.0.
  const Case cases[] = {{1, "1.2.3", 1}, {0, "2.1.3", 0}, {2, "1.1.X", 0}, {7, "1.1.X", 0}};
  for (const Case& c : cases) {
    ShowPhaseSequence(*box_, c.code, 1);
    EXPECT_EQ(Text(), c.text) << "code " << c.code;
    EXPECT_EQ(box_->GetOutcome(), c.outcome) << "code " << c.code;
    EXPECT_EQ(box_->GetDisplayedValue(), static_cast<float>(c.code));
    EXPECT_TRUE(box_->HasValue());
  }
  // Code 0 failed in the rows above and passes here, because the verdict compares the two codes
  // and not the text.
  ShowPhaseSequence(*box_, 0, 0);
  EXPECT_EQ(box_->GetOutcome(), 1) << "the expected code passes whatever it shows";
  box_->SetTextMode(4);
  box_->SetOutcomeFlag(7);
  // The codes match, which would pass in mode 10; the outcome left at 7 shows that no verdict is
  // given in mode 4.
  ShowPhaseSequence(*box_, 1, 1);
  EXPECT_EQ(box_->GetOutcome(), 7) << "outside the sequence mode only the code is marked";
}

// A limit control linked later keeps the display ranges; Configure would
// have emptied them.
TEST_F(ResultBoxTest, ALinkedLimitControlKeepsTheRanges) {
  ConfigureRpe(false);
  // Linked after the ranges are in place. Both values below need them, as "2.50" and "1.500" come
  // from different ranges.
  box_->SetLimitControl(limit_);
  box_->SetValue(2.5f, false);
  EXPECT_EQ(Text(), "2.50");
  EXPECT_EQ(box_->GetOutcome(), 0) << "judged against the linked 2.00";
  box_->SetValue(1.5f, false);
  EXPECT_EQ(Text(), "1.500");
  EXPECT_EQ(box_->GetOutcome(), 1);
}

TEST_F(ResultBoxTest, AResetEmptiesTheBoxButKeepsTheLastVerdictAndColour) {
  auto icon = Create<StatusIcon>(167);
  ASSERT_TRUE(icon);
  ConfigureRpe(true);
  box_->LinkStatusIcon(icon);
  // Gives the icon a visible mark, so that the last check can tell whether the reset has hidden
  // it.
  icon->ShowNotOk();
  box_->SetValue(5.0f, false);
  ASSERT_EQ(box_->GetOutcome(), 0);

  // After a reset only HasValue and the empty text tell that the box holds no result. Outcome,
  // colour and displayed value still belong to the reading of 5.0, so code that reads them must
  // ask HasValue first.
  ResetMeasurementResult(*box_);
  EXPECT_FALSE(box_->HasValue());
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(BadShown());
  EXPECT_FALSE(GoodShown());
  EXPECT_EQ(box_->GetOutcome(), 0);
  EXPECT_EQ(Colour(), kRed);
  EXPECT_FLOAT_EQ(box_->GetDisplayedValue(), 5.0f);
  EXPECT_FALSE(icon->FindName<Image>(u"NOTOK")->IsVisible()) << "the linked icon's verdict is hidden";
}

TEST_F(ResultBoxTest, TheResultTextCarriesTheUnitAndIsCutToNineteenCharacters) {
  ConfigureRpe(false);
  box_->SetValue(12.345f, false);
  EXPECT_EQ(Narrow(box_->GetResultText()), "12.35 \u03A9");
  // Twenty characters, one more than the result text holds: the final J is lost, and no room is
  // left for the unit.
  box_->SetText(u"0123456789ABCDEFGHIJ");
  EXPECT_EQ(Narrow(box_->GetResultText()), "0123456789ABCDEFGHI");
  // The warning takes the place of the result's text element, which stays hidden until
  // HideWarningText.
  box_->ShowWarningText();
  EXPECT_FALSE(box_->TextElement()->IsVisible());
  EXPECT_TRUE(box_->WarningShown());
  box_->HideWarningText();
  EXPECT_TRUE(box_->TextElement()->IsVisible());
}

TEST_F(ResultBoxTest, AMinimumLimitPassesValuesAboveItOrWithinAThousandthAndNothingBelowTheRanges) {
  // Replaces the 2.0 from SetUp. The new boxes made in the loop all link this same control.
  limit_->SetValue(1.0f);
  const struct {
    float value;
    const char* text;
    int outcome;
  } cases[] = {
      {0.999f, "1.00", 1},  // printed as the limit, within 0.001
      {0.95f, "0.95", 0},   {1.5f, "1.50", 1},
      {150.0f, ">100.0", 1},  // above the ranges passes: the mark fails nothing
      // Below: the bound in the format of the range found (the last). A
      // reading below the ranges passed the minimum; it never meets one.
      {-0.5f, "<0.0", 0},
      {-20.0f, "<0.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    box_ = Create<ResultBox>(ResultBox::kXamlId);
    box_->Configure(0, 100, 2, 4, limit_);
    box_->AddRange(0.0f, 10.0f, 2, 4, 1.0f, u"%.2f");
    box_->AddRange(10.0f, 100.0f, 1, 4, 1.0f, u"%.1f");
    // Judges the other way round from SetValue: a value must reach the limit, and one above the
    // ranges passes here where SetValue would fail it. Below the ranges the lower bound 0 is
    // printed with the last range's "%.1f", which gives "<0.0".
    box_->SetValueMinLimit(c.value);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(box_->GetOutcome(), c.outcome);
  }
  // The box still carries the fail of the loop's last row, so look and outcome are set back first.
  // 3.333 would pass the linked minimum of 1.0; the 7 that remains shows it was not judged.
  box_->ShowNeutral();
  box_->SetOutcomeFlag(7);
  box_->SetValueNoVerdict(3.333f);
  EXPECT_EQ(Text(), "3.33");
  EXPECT_EQ(box_->GetOutcome(), 7);
  EXPECT_EQ(Colour(), kWhite);
}

// The value is formatted as its range would show it and the digits are read back: 3.0185 prints as
// "3.02" and returns 3.02. Nothing on the box may change, so flag and outcome are checked after
// each call.
TEST_F(ResultBoxTest, AValueAsShownIsReadBackFromItsDigitsInTheMeasuringUnit) {
  box_->Configure(0, 100, 2, 4, nullptr);
  box_->AddRange(0.0f, 10.0f, 2, 4, 1.0f, u"%.2f");
  box_->AddRange(10.0f, 100.0f, 1, 4, 1.0f, u"%.1f");
  const struct {
    float value;
    float shown;
  } cases[] = {
      {0.0403f, 0.04f}, {0.0451f, 0.05f}, {3.0185f, 3.02f}, {12.34f, 12.3f},
      {-0.05f, -0.05f},  // below the ranges ("<"): as it is
      {150.0f, 150.0f},  // above them (">"): as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    box_->SetOutcomeFlag(7);
    EXPECT_FLOAT_EQ(box_->ValueAsShown(c.value), c.shown);
    EXPECT_FALSE(box_->HasValue()) << "reading a value back shows nothing";
    EXPECT_EQ(box_->GetOutcome(), 7);
  }
  // A scaled range: its digits times its scale.
  box_ = Create<ResultBox>(ResultBox::kXamlId);
  box_->Configure(0, 46000, 0, 5, nullptr);
  box_->AddRange(0.0f, 1000.0f, 0, 5, 1.0f, u"%.0f");
  box_->AddRange(1000.0f, 46000.0f, 2, 5, 1000.0f, u"%.2f");
  // 12345.6 divided by 1000 prints as "12.35", and 12.35 times 1000 is 12350.
  EXPECT_FLOAT_EQ(box_->ValueAsShown(12345.6f), 12350.0f);
}

// printf-style formats take their decimal mark from the C locale, so a bare "%.2f" could show
// "2,00" here.
TEST_F(ResultBoxTest, ShownNumbersKeepTheirPointInACommaLocale) {
  CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no comma-decimal locale (de_DE) is available or can be built";
  ConfigureRpe(true);
  box_->SetValue(1.9996f, false);
  EXPECT_EQ(Text(), "2.00");
  EXPECT_EQ(box_->GetOutcome(), 1);
}

// Thresholds and ranges share one table and one count, so the order of the calls decides which
// slot an entry gets. Here a threshold takes slot 0, two ranges take 1 and 2, and the next
// threshold takes 3.
TEST_F(ResultBoxTest, AThresholdTakesTheSlotOfTheRangeCountAndRaisesIt) {
  box_->Configure(0.0f, 1000.0f, 0, 5, nullptr);
  box_->AddThreshold(100.0f, 1);
  EXPECT_EQ(box_->RangeCount(), 1) << "right after Configure the first entry is written";
  EXPECT_FLOAT_EQ(box_->ThresholdAt(0).value, 100.0f);
  EXPECT_FLOAT_EQ(box_->ThresholdAt(0).number, 1.0f);

  box_->AddRange(0.0f, 100.0f, 1, 5, 1.0f, u"%.1f");
  box_->AddRange(100.0f, 1000.0f, 0, 5, 1.0f, u"%.0f");
  EXPECT_EQ(box_->RangeCount(), 3);
  box_->AttachUnitText(unit_);
  box_->SetValue(45.2f, false);
  EXPECT_EQ(Text(), "45.2") << "values find their own ranges past the threshold's empty row";
  EXPECT_EQ(Narrow(unit_->Text()), "mA");

  box_->AddThreshold(300.0f, 7);
  EXPECT_EQ(box_->RangeCount(), 4);
  EXPECT_FLOAT_EQ(box_->ThresholdAt(3).value, 300.0f);
  EXPECT_FLOAT_EQ(box_->ThresholdAt(3).number, 7.0f);
  EXPECT_FLOAT_EQ(box_->ThresholdAt(1).value, 0.0f) << "slots of real ranges stay empty";
  // The empty row is now the last range: its bound 0 printed with "%.0f".
  box_->SetValue(45.2f, false);
  // 45.2 would fit the range in slot 1, but it lies above the bound of the last row and gets the
  // ">" mark. A threshold added after the ranges therefore changes how values are shown.
  EXPECT_EQ(Text(), ">0");

  box_->Configure(0.0f, 1000.0f, 0, 5, nullptr);
  box_->AddThreshold(30.0f, 2);
  EXPECT_EQ(box_->RangeCount(), 1) << "Configure empties the ranges, so the next entry is the first";
  EXPECT_FLOAT_EQ(box_->ThresholdAt(0).value, 30.0f);
}

TEST_F(ResultBoxTest, AFullRangeTableTakesNoMoreThresholds) {
  box_->Configure(0.0f, 1000.0f, 0, 5, nullptr);
  // Slot i gets 10 * (i + 1), so slot 7 holds 80. The checks on slots 7 and 8 fit a table of
  // exactly 8 entries and need new numbers if kMaxRanges changes.
  for (int i = 0; i < ResultBox::kMaxRanges; ++i) box_->AddThreshold(10.0f * (i + 1), i);
  EXPECT_EQ(box_->RangeCount(), ResultBox::kMaxRanges);
  EXPECT_FLOAT_EQ(box_->ThresholdAt(7).value, 80.0f);
  box_->AddThreshold(999.0f, 99);
  EXPECT_EQ(box_->RangeCount(), ResultBox::kMaxRanges);
  EXPECT_FLOAT_EQ(box_->ThresholdAt(7).value, 80.0f) << "a call beyond the table changes nothing";
  EXPECT_FLOAT_EQ(box_->ThresholdAt(8).value, 0.0f);
  box_->AddRange(0.0f, 10.0f, 0, 5, 1.0f, u"%.0f");
  EXPECT_EQ(box_->RangeCount(), ResultBox::kMaxRanges) << "nor does a range";
}

TEST_F(ResultBoxTest, SetHasResultMarksTheBoxAndHandsItBack) {
  ConfigureRpe(false);
  ASSERT_FALSE(box_->HasValue());
  // Bound as a reference and compared by address, to prove that the call returns the box itself
  // and not a copy.
  ResultBox& same = box_->SetHasResult();
  EXPECT_EQ(&same, box_.get());
  EXPECT_TRUE(box_->HasValue());
  EXPECT_EQ(Text(), "") << "no text, colour or frame changes";
  EXPECT_FALSE(GoodShown());
  // Clears the mark first, so that the one found after ShowFail can only come from that call.
  box_->ClearValueFlag();
  EXPECT_FALSE(box_->HasValue());
  box_->ShowFail();
  EXPECT_TRUE(box_->HasValue()) << "the fail look marks it too";
}

}  // namespace
}  // namespace limits_test
