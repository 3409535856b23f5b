// The result display and the value field from their real XAML: range
// lookup, rounding and verdicts, coded results, statistics, the unit texts.
#include "tests/controls/limits_fixture.h"

namespace limits_test {
namespace {

using platform::ui::Image;
using platform::ui::TextBlock;
using platform::ui::Visibility;

constexpr std::uint32_t kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu;

class ResultBoxTest : public LimitsTest {
 protected:
  void SetUp() override {
    LimitsTest::SetUp();
    box_ = Create<ResultBox>(ResultBox::kXamlId);
    ASSERT_TRUE(box_);
    unit_ = std::make_shared<TextBlock>();
    limit_ = Create<SetLimit>(SetLimit::kXamlId);
    limit_->Configure(0.0f, 20.0f, 2, 0, 1, nullptr);
    limit_->AddRange(0.0f, 20.0f, 2, 1, 1.0f, 0.01f);
    limit_->SetValue(2.0f);
  }

  // The RPE result: 3 decimals below 2 ohm, 2 up to 20.
  void ConfigureRpe(bool linkLimit) {
    box_->Configure(0.0f, 20.0f, 3, 1, linkLimit ? limit_ : nullptr);
    box_->AddRange(0.0f, 2.0f, 3, 1, 1.0f, u"%.3f");
    box_->AddRange(2.0f, 20.0f, 2, 1, 1.0f, u"%.2f");
    box_->AttachUnitText(unit_);
    ResetMeasurementResult(*box_);
  }

  std::string Text() { return Narrow(box_->TextElement()->Text()); }
  std::uint32_t Colour() {
    auto brush = box_->TextElement()->Foreground();
    return brush ? brush->Color() : 0;
  }
  bool GoodShown() { return box_->GoodFrame()->IsVisible(); }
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
  box_->SetValue(10.00005f, false);
  EXPECT_EQ(Text(), "10.0");
}

TEST_F(ResultBoxTest, StatisticsCountWhatTheyAreToldAndStartAfresh) {
  ConfigureRpe(false);
  box_->SetValue(-1.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatMaximum(), 0.0f) << "a negative value leaves the largest at 0";
  EXPECT_FLOAT_EQ(box_->GetStatMinimum(), -1.0f);

  ResetMeasurementResult(*box_);
  box_->SetValue(200000.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatMinimum(), 100000.0f) << "a value above 100000 never becomes the smallest";
  ResetMeasurementResult(*box_);
  box_->SetValue(5.0f, true);
  EXPECT_EQ(box_->StatCount(), 0) << "the no-statistics flag counts nothing";
  box_->SetValue(3.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatMinimum(), 3.0f);
  EXPECT_FLOAT_EQ(box_->GetStatMaximum(), 3.0f);
  box_->SetValue(1.0f, false);
  box_->SetValue(2.0f, false);
  EXPECT_FLOAT_EQ(box_->GetStatAverage(), 2.0f);
  box_->ShowMaximum();
  EXPECT_EQ(Text(), "3.00");
  EXPECT_EQ(box_->StatCount(), 3) << "the maximum is shown again without being counted";
}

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
  EXPECT_EQ(Narrow(box_->GetResultText()), "1.1.X ") << "no unit outside the numeric mode";

  box_->SetTextMode(4);
  box_->SetOutcome(1);
  EXPECT_EQ(Text(), "PASS");
  EXPECT_EQ(Colour(), kGreen);
  EXPECT_EQ(box_->GetOutcome(), 1);
  box_->SetOutcome(0);
  EXPECT_EQ(Text(), "FAIL");
  EXPECT_EQ(box_->GetOutcome(), 0);
  box_->SetOutcome(5);
  EXPECT_EQ(Text(), "FAIL") << "other codes change no text";
  box_->SetTextMode(7);
  EXPECT_EQ(box_->Mode(), kPassFailTextMode);
}

TEST_F(ResultBoxTest, AResetEmptiesTheBoxButKeepsTheLastVerdictAndColour) {
  auto icon = Create<StatusIcon>(167);
  ASSERT_TRUE(icon);
  ConfigureRpe(true);
  box_->LinkStatusIcon(icon);
  icon->ShowNotOk();
  box_->SetValue(5.0f, false);
  ASSERT_EQ(box_->GetOutcome(), 0);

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
  box_->SetText(u"0123456789ABCDEFGHIJ");
  EXPECT_EQ(Narrow(box_->GetResultText()), "0123456789ABCDEFGHI");
  box_->ShowWarningText();
  EXPECT_FALSE(box_->TextElement()->IsVisible());
  EXPECT_TRUE(box_->WarningShown());
  box_->HideWarningText();
  EXPECT_TRUE(box_->TextElement()->IsVisible());
}

TEST_F(ResultBoxTest, AMinimumLimitPassesValuesAboveItOrWithinAThousandth) {
  limit_->SetValue(1.0f);
  const struct {
    float value;
    const char* text;
    int outcome;
  } cases[] = {
      {0.999f, "1.00", 1},  // printed as the limit, within 0.001
      {0.95f, "0.95", 0},   {1.5f, "1.50", 1},
      {150.0f, ">100.0", 1},  // above the ranges passes: the mark fails nothing
      {-0.5f, "<0.0", 1},  // below: the bound in the format of the range found (the last)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    box_ = Create<ResultBox>(ResultBox::kXamlId);
    box_->Configure(0, 100, 2, 4, limit_);
    box_->AddRange(0.0f, 10.0f, 2, 4, 1.0f, u"%.2f");
    box_->AddRange(10.0f, 100.0f, 1, 4, 1.0f, u"%.1f");
    box_->SetValueMinLimit(c.value);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(box_->GetOutcome(), c.outcome);
  }
  box_->ShowNeutral();
  box_->SetOutcomeFlag(7);
  box_->SetValueNoVerdict(3.333f);
  EXPECT_EQ(Text(), "3.33");
  EXPECT_EQ(box_->GetOutcome(), 7);
  EXPECT_EQ(Colour(), kWhite);
}

TEST_F(ResultBoxTest, ShownNumbersKeepTheirPointInACommaLocale) {
  CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no comma-decimal locale (de_DE) is available or can be built";
  ConfigureRpe(true);
  box_->SetValue(1.9996f, false);
  EXPECT_EQ(Text(), "2.00");
  EXPECT_EQ(box_->GetOutcome(), 1);
}

class ValueFieldTest : public LimitsTest {
 protected:
  void SetUp() override {
    LimitsTest::SetUp();
    value_ = std::make_shared<TextBlock>();
    unit_ = std::make_shared<TextBlock>();
  }
  Ref<TextBlock> value_, unit_;
};

TEST_F(ValueFieldTest, RangesScaleTheValueAndTheUnitShowsOnlyWithAValue) {
  ValueField field;
  field.BindWithUnit(0.0f, 30.0f, 3, value_, unit_);
  EXPECT_EQ(Narrow(unit_->Text()), "A") << "the unit is written at binding";
  field.AddRange(0.0f, 1.0f, 0, 5, 0.001f, u"%.0f");
  field.AddRange(1.0f, 30.0f, 2, 3, 1.0f, u"%.2f");
  field.Clear();
  EXPECT_EQ(Narrow(value_->Text()), "");
  EXPECT_FALSE(unit_->IsVisible());
  EXPECT_EQ(Narrow(field.GetValueText()), "") << "a collapsed unit is not appended";

  const struct {
    float value;
    const char* text;
    const char* unit;
  } cases[] = {
      {0.2f, "200", "mA"}, {25.0f, "25.00", "A"}, {40.0f, ">30.00", "A"}, {-1.0f, "<0", "mA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_TRUE(field.SetValue(c.value, false));
    EXPECT_EQ(Narrow(value_->Text()), c.text);
    EXPECT_TRUE(unit_->IsVisible());
    EXPECT_EQ(Narrow(field.GetValueText()), std::string(c.text) + " " + c.unit);
  }
  EXPECT_FLOAT_EQ(field.GetStatMaximum(), 40.0f);
  EXPECT_FLOAT_EQ(field.GetStatMinimum(), -1.0f);
  field.ShowMaximum();
  EXPECT_EQ(Narrow(value_->Text()), ">30.00");
  field.SetValue(0.2f, true);
  EXPECT_NEAR(field.GetDisplayedValue(), 200.0f, 1e-3);

  field.Clear();
  EXPECT_NEAR(field.GetDisplayedValue(), 200.0f, 1e-3) << "a clear keeps the shown value";
  EXPECT_EQ(Narrow(unit_->Text()), "A");
}

TEST_F(ValueFieldTest, ASecondSetUpDoesNotCrowdOutItsLastRange) {
  ValueField field;
  for (int pass = 0; pass < 2; ++pass) {
    field.Bind(0.0f, 1000.0f, 0, value_);
    field.AddRange(0.0f, 10.0f, 2, 0, 1.0f, u"%.2f");
    field.AddRange(10.0f, 100.0f, 1, 0, 1.0f, u"%.1f");
    field.AddRange(100.0f, 500.0f, 0, 0, 1.0f, u"%.0f");
    field.AddRange(500.0f, 1000.0f, 0, 7, 1000.0f, u"%.2f");
  }
  field.SetValue(750.0f, false);
  EXPECT_EQ(Narrow(value_->Text()), "0.75");
  field.SetValue(1500.0f, false);
  EXPECT_EQ(Narrow(value_->Text()), ">1.00") << "the kV range must still be the last";
}

}  // namespace
}  // namespace limits_test
