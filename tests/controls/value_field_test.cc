// The value field writing into real text blocks: range lookup and scaling,
// the unit element, statistics, texts written straight into the field.
#include "controls/value_field.h"

#include "tests/controls/limits_fixture.h"

namespace limits_test {
namespace {

using platform::ui::TextBlock;

// Provides two empty text blocks for the value and its unit. The tests create the field
// themselves, since how it is bound is part of what they check.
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
  // The 3 selects the unit "A", which is on show before there are any ranges.
  field.BindWithUnit(0.0f, 30.0f, 3, value_, unit_);
  EXPECT_EQ(Narrow(unit_->Text()), "A") << "the unit is written at binding";
  // The value is divided by the range's scale before it is formatted: 0.2 / 0.001 gives "200",
  // with unit 5 as "mA".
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
  // Values outside the limits use the nearest range's scale, format and unit: 40 shows the limit
  // 30 as ">30.00" A, and -1 shows "<0" mA. SetValue returns true for them as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_TRUE(field.SetValue(c.value, false));
    EXPECT_EQ(Narrow(value_->Text()), c.text);
    EXPECT_TRUE(unit_->IsVisible());
    EXPECT_EQ(Narrow(field.GetValueText()), std::string(c.text) + " " + c.unit);
  }
  // The statistics keep the values as they were given, unscaled and not cut to the limits. They
  // are read before the next SetValue adds to them.
  EXPECT_FLOAT_EQ(field.GetStatMaximum(), 40.0f);
  EXPECT_FLOAT_EQ(field.GetStatMinimum(), -1.0f);
  field.ShowMaximum();
  EXPECT_EQ(Narrow(value_->Text()), ">30.00");
  field.SetValue(0.2f, true);
  // The displayed value is the scaled one. The comparison allows a small difference because 0.2
  // and 0.001 have no exact float form.
  EXPECT_NEAR(field.GetDisplayedValue(), 200.0f, 1e-3);

  field.Clear();
  EXPECT_NEAR(field.GetDisplayedValue(), 200.0f, 1e-3) << "a clear keeps the shown value";
  // Clearing also puts back the unit given at binding, although the last value was shown in mA.
  EXPECT_EQ(Narrow(unit_->Text()), "A");
}

TEST_F(ValueFieldTest, ASecondSetUpDoesNotCrowdOutItsLastRange) {
  ValueField field;
  // The second pass must replace the first one's ranges, not add to them. The last range decides
  // how a value above the maximum looks: 1500 shows the limit 1000 / 1000 as ">1.00".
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

TEST_F(ValueFieldTest, ShowTextWritesOnlyTheValueElement) {
  ValueField field;
  field.BindWithUnit(0.0f, 30.0f, 3, value_, unit_);
  field.AddRange(0.0f, 30.0f, 2, 3, 1.0f, u"%.2f");
  field.SetValue(12.5f, false);
  ASSERT_EQ(Narrow(value_->Text()), "12.50");

  field.ShowText(u"OK \u2713");
  EXPECT_EQ(value_->Text(), u"OK \u2713");
  EXPECT_EQ(Narrow(unit_->Text()), "A") << "the unit element keeps its text";
  EXPECT_TRUE(unit_->IsVisible()) << "and its visibility";
  EXPECT_FLOAT_EQ(field.GetDisplayedValue(), 12.5f) << "the shown value stays";
  EXPECT_FLOAT_EQ(field.GetStatAverage(), 12.5f) << "the text is not counted";
  EXPECT_FLOAT_EQ(field.GetMaximum(), 30.0f) << "the ranges stay";
  // The text is read back from the element, with the unit appended because that is still visible.
  EXPECT_EQ(field.GetValueText(), u"OK \u2713 A");

  field.ShowText(u"");
  EXPECT_EQ(Narrow(value_->Text()), "");
  field.SetValue(40.0f, false);
  EXPECT_EQ(Narrow(value_->Text()), ">30.00") << "values show again after a text";
}

TEST_F(ValueFieldTest, ShowTextWithoutABoundElementChangesNothing) {
  ValueField field;
  field.ShowText(u"1.23");
  // The empty result shows that the field does not keep the text for an element bound later.
  EXPECT_EQ(Narrow(field.GetValueText()), "");
}

TEST_F(ValueFieldTest, AttachElementMakesTheUnitElementAndReplacesAnEarlierOne) {
  ValueField field;
  // Bound without a unit element, so the ranges' units have nowhere to go until one is attached.
  field.Bind(0.0f, 1000.0f, 0, value_);
  field.AddRange(0.0f, 10.0f, 2, 0, 1.0f, u"%.2f");
  field.AddRange(10.0f, 1000.0f, 0, 7, 1000.0f, u"%.2f");
  field.SetValue(5.0f, false);
  EXPECT_EQ(Narrow(field.GetValueText()), "5.00") << "no unit element yet";

  auto first = std::make_shared<TextBlock>();
  first->SetText(u"kept");
  field.AttachElement(first);
  EXPECT_EQ(Narrow(first->Text()), "kept") << "attaching writes nothing";
  // 500 falls in the second range, so this is the first value to write a unit into the attached
  // element.
  field.SetValue(500.0f, false);
  EXPECT_EQ(Narrow(first->Text()), "kV");

  field.AttachElement(unit_);
  field.SetValue(5.0f, false);
  EXPECT_EQ(Narrow(unit_->Text()), "V");
  EXPECT_EQ(Narrow(first->Text()), "kV") << "the replaced element is no longer written";
  EXPECT_EQ(Narrow(field.GetValueText()), "5.00 V");
  // Collapses the element attached last. The earlier one stays visible, as the field has let go of
  // it.
  field.Clear();
  EXPECT_FALSE(unit_->IsVisible());
  EXPECT_TRUE(first->IsVisible());
}

}  // namespace
}  // namespace limits_test
