// The limit selector from its real XAML on a real database: presets in
// StandardLimits, stepping, press and hold on the virtual clock, the value
// button's events, and the unit and rounding helpers.
#include <climits>

#include "measure/continuity/rpe_limit_policy.h"
#include "store/standard_limits.h"
#include "tests/controls/limits_fixture.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/supply/leak_function.h"

namespace limits_test {
namespace {

using platform::ui::RadioButton;

// The suffix is appended to the caller's string in place and brings its own leading blank. Types
// 12, 18 and 19 and the out-of-range -1 leave the number bare, so an unknown type costs the unit
// but not the value.
TEST(UnitSuffix, AppendsEachTypesTextWithItsBlank) {
  const struct {
    int type;
    std::u16string suffix;
  } cases[] = {
      {0, u" V"},   {1, u" \u03A9"},  {2, u" W"},   {3, u" A"},   {4, u" M\u03A9"}, {5, u" mA"},
      {6, u" s"},   {7, u" kV"},      {8, u" kW"},  {9, u" VA"},  {10, u" kVA"},    {11, u" \u03BCA"},
      {12, u""},    {13, u" ms"},     {14, u" m"},  {15, u" mm2"}, {16, u" m\u03A9"}, {17, u" kA"},
      {18, u""},    {19, u""},        {-1, u""},
  };
  for (const auto& c : cases) {
    std::u16string text = u"2.5";
    FormatUnitSuffix(text, c.type);
    EXPECT_EQ(text, u"2.5" + c.suffix) << "unit type " << c.type;
  }
}

// Negative decimals round to the left of the point: 1250 at -2 becomes 12.5 hundreds, and the half
// goes up to 1300. The mirrored pairs, such as 0.125 and -0.125, fail under a floor(x + 0.5)
// rounding, which would give -0.12 for the second.
TEST(RoundToDecimals, RoundsHalvesAwayFromZero) {
  const struct {
    double x;
    int n;
    double expected;
  } cases[] = {
      {2.345f, 2, 2.35},  // the float is 2.3450000286...
      {-2.345f, 2, -2.35},
      {0.125, 2, 0.13},
      {-0.125, 2, -0.13},
      {1.9996f, 3, 2.0},
      {2.004, 2, 2.0},
      {1234.5, -2, 1200.0},
      {1250.0, -2, 1300.0},
      {7.0, 0, 7.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(RoundToDecimals(c.x, c.n), c.expected, 1e-9) << c.x << " to " << c.n;
  }
  // A negative zero compares equal to 0.0, so the equality check alone would let one through. The
  // sign bit has to be tested separately.
  for (int n : {-3, 0, 2, 7}) {
    const double r = RoundToDecimals(0.0, n);
    EXPECT_EQ(r, 0.0);
    EXPECT_FALSE(std::signbit(r)) << "zero to " << n << " decimals must stay a positive zero";
  }
}

// Each test gets a control built from the XAML resource plus a value button that stands outside
// the control's tree. The control learns of that button only through Configure, so a test that
// leaves out Configure has no value button connected.
class SetLimitTest : public LimitsTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because Create needs what it sets up. A failed ASSERT here
    // makes the framework skip the test body, so the tests can use limit_ without checking it
    // again.
    LimitsTest::SetUp();
    limit_ = Create<SetLimit>(SetLimit::kXamlId);
    ASSERT_TRUE(limit_);
    valueButton_ = std::make_shared<RadioButton>();
  }

  // The RPE 2-wire limit: 3 decimals up to 1.999, then 2.
  void ConfigureRpe(int menuId = 77) {
    // The order matters: the menu id is given last, when both ranges are known, so the presets of
    // that menu can be shown with their range's decimals. 0.5 then reads "0.500" and 2.5 reads
    // "2.50".
    limit_->Configure(0.001f, 20.0f, 3, 0.001f, 1, valueButton_);
    limit_->AddRange(0.001f, 1.999f, 3, 1, 1.0f, 0.001f);
    limit_->AddRange(2.0f, 20.0f, 2, 1, 1.0f, 0.01f);
    limit_->SetMenuId(menuId);
  }

  // k counts from 0 as ButtonID does, while the XAML names count from 1: preset 2 is
  // StandardLimit3. The name is built from a single character, so k must stay a one-digit index.
  Ref<RadioButton> Preset(int k) { return limit_->FindName<RadioButton>(u"StandardLimit" + std::u16string(1, u'1' + k)); }
  std::string PresetText(int k) { return Narrow(Preset(k)->Content()); }

  // Raises the event on the button directly, so the control's own handler runs inside this call,
  // with no pointer position or hit test. The button must exist, as the result of FindName is used
  // unchecked.
  void Press(const char16_t* name) {
    auto b = limit_->FindName<platform::ui::Button>(name);
    b->PointerPressed().Raise(b.get(), {});
  }
  void Release(const char16_t* name) {
    auto b = limit_->FindName<platform::ui::Button>(name);
    b->PointerReleased().Raise(b.get(), {});
  }
  // Each row comes back as one string with its columns joined by bars, so "3|12.0|1|0" is button
  // 3, limit 12.0, marked as selected and not protected. Sorting by ButtonID makes the order
  // independent of the order of insertion.
  static std::vector<std::string> Presets(int menuId) {
    return Rows("SELECT ButtonID, LimitValue, Last_Selected, Protected FROM StandardLimits WHERE MenuID = " +
                std::to_string(menuId) + " ORDER BY ButtonID");
  }

  Ref<SetLimit> limit_;
  Ref<RadioButton> valueButton_;
};

TEST_F(SetLimitTest, ALayoutWithoutAStepButtonFailsToLoad) {
  // Everything but LimitIncrement is present, so the error text can be pinned to that one element.
  const std::string xaml =
      "<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""
      " xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"><Grid x:Name=\"LayoutRoot\">"
      "<Button x:Name=\"LimitDecrement\"/><RadioButton x:Name=\"StandardLimit1\"/>"
      "<RadioButton x:Name=\"StandardLimit2\"/><RadioButton x:Name=\"StandardLimit3\"/>"
      "<RadioButton x:Name=\"StandardLimit4\"/></Grid></UserControl>";
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 251, xaml, "Broken.xaml");
  // Registration succeeds because it does not look into the XAML. The missing button is only
  // noticed when an instance is created, and the output reference must then stay empty.
  ASSERT_EQ(app_->RegisterUserControl(platform::ui::ClassId{7, 251}, u"BrokenLimit", platform::ui::kMelkarisNamespace,
                                      platform::ui::MakeCreate<SetLimit>(251)),
            platform::S_OK);
  Ref<platform::ui::UserControl> c;
  EXPECT_EQ(app_->CreateUserControl(platform::ui::ClassId{7, 251}, &c), platform::E_FAIL);
  EXPECT_FALSE(c);
  EXPECT_EQ(platform::ui::LastLoadError(), "SetLimit: required Button \"LimitIncrement\" is missing")
      << "the load error names the class, the kind and the element";
}

TEST_F(SetLimitTest, PresetsComeFromTheirMenuAndAMissingOneReadsOne) {
  // The values stand in the order ID, LimitValue, MenuID, ButtonID, Last_Selected, Protected, with
  // NULL letting the database assign the ID. The row of menu 78 has the button number that menu 77
  // lacks, and button 12 matches no preset, so neither may fill a gap.
  Exec("INSERT INTO StandardLimits VALUES (NULL, 0.5, 77, 0, 0, 0), (NULL, 2.5, 77, 2, 1, 0),"
       " (NULL, 9.0, 78, 1, 0, 0), (NULL, 4.0, 77, 12, 0, 0)");
  ConfigureRpe(77);
  EXPECT_EQ(PresetText(0), "0.500 \u03A9");
  EXPECT_EQ(PresetText(1), "1.000 \u03A9");  // no row: 1.0
  EXPECT_EQ(PresetText(2), "2.50 \u03A9");
  EXPECT_EQ(PresetText(3), "1.000 \u03A9");
  EXPECT_EQ(limit_->LoadSelectedPreset(), 2);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 2.5f);

  // The page framework's reload after an auto-test step changed the table.
  Exec("UPDATE StandardLimits SET LimitValue = 3.25 WHERE MenuID = 77 AND ButtonID = 2");
  // The changed row is not seen until Reload. It has to bring the slot, the value in use and the
  // value button's text up to date together.
  limit_->Reload();
  EXPECT_FLOAT_EQ(limit_->GetValue(), 3.25f);
  EXPECT_EQ(Narrow(valueButton_->Content()), "3.25 \u03A9");
}

TEST_F(SetLimitTest, DefaultPresetsReplaceAnyStoredSetButOneOfFourRows) {
  // Zero, three and five sit around the one count that is kept. Each count has its own menu, so
  // the rows of one pass cannot be counted in the next.
  for (int rows : {0, 3, 4, 5}) {
    SCOPED_TRACE(std::to_string(rows) + " stored rows");
    const int menu = 100 + rows;
    // Stored values start at 9, well away from the defaults, and the last row carries the mark.
    // With four rows that is preset 3, a valid choice; with five it is button 4, for which there
    // is no preset.
    for (int k = 0; k < rows; ++k) {
      Exec("INSERT INTO StandardLimits VALUES (NULL, " + std::to_string(9 + k) + ", " + std::to_string(menu) + ", " +
           std::to_string(k) + ", " + (k == rows - 1 ? "1" : "0") + ", 0)");
    }
    ConfigureRpe(menu);
    // Counted from after the configuration, so only commits caused by SetDefaultPresets enter the
    // difference.
    const std::uint32_t commits = FileCommits();
    limit_->SetDefaultPresets(0.1f, 0.2f, 0.5f, 1.0f);
    // The four presets and their selection are one commit (one wait for the
    // disk at a first start); a set of four is left as it is. Five rows
    // marked on a fifth button take one more: the control falls back to the
    // first preset, and marks it, before it writes the defaults.
    const std::uint32_t expectedCommits = rows == 4 ? 0u : rows == 5 ? 2u : 1u;
    EXPECT_EQ(FileCommits() - commits, expectedCommits);
    std::vector<std::string> expected;
    if (rows == 4) {
      expected = {"0|9.0|0|0", "1|10.0|0|0", "2|11.0|0|0", "3|12.0|1|0"};
    } else {
      expected = {"0|0.1|1|0", "1|0.2|0|0", "2|0.5|0|0", "3|1.0|0|0"};
      // The fifth row is neither deleted nor given a new value (9 + 4 = 13); it only loses its
      // mark to button 0.
      if (rows == 5) expected.push_back("4|13.0|0|0");
    }
    EXPECT_EQ(Presets(menu), expected);
  }
}

TEST_F(SetLimitTest, TheLastMarkedRowIsSelectedAndAnUnknownButtonFallsBackToTheFirst) {
  // Two rows are marked at once, buttons 1 and 3. The later one wins, so the result is 3 with its
  // value 3.5.
  Exec("INSERT INTO StandardLimits VALUES (NULL, 1.5, 77, 1, 1, 0), (NULL, 3.5, 77, 3, 1, 0)");
  ConfigureRpe(77);
  EXPECT_EQ(limit_->LoadSelectedPreset(), 3);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 3.5f);

  Exec("INSERT INTO StandardLimits VALUES (NULL, 0.7, 88, 0, 0, 0), (NULL, 8.0, 88, 7, 1, 0)");
  limit_->SetMenuId(88);
  EXPECT_EQ(limit_->LoadSelectedPreset(), 0);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 0.7f);
  // The fallback is also written back: the mark moves from button 7 to button 0, so the next load
  // finds a valid selection.
  EXPECT_EQ(Rows("SELECT ButtonID FROM StandardLimits WHERE MenuID = 88 AND Last_Selected = 1"),
            std::vector<std::string>{"0"});
}

// In the adjoining layout 2.0 belongs only to the upper range, yet a step down takes the lower
// range's 0.001 and gives 1.999, not 1.99. In the other layout 2.0 lies in both ranges, and both
// directions use the lower one's 0.1: 1.9 and 2.1, not 3.0.
TEST_F(SetLimitTest, StepsUseTheRangeOfTheValueAndTheRangeBelowALowerBound) {
  const struct {
    bool adjoining;  // ranges [0.001, 1.999] and [2, 20]; else [0, 2] and [2, 20]
    float from;
    bool up;
    float expected;
    bool changed;
    const char* shown;
  } cases[] = {
      {true, 2.0f, false, 1.999f, true, "1.999 \u03A9"},
      {true, 2.0f, true, 2.01f, true, "2.01 \u03A9"},
      {false, 2.0f, false, 1.9f, true, "1.9 \u03A9"},
      {false, 2.0f, true, 2.1f, true, "2.1 \u03A9"},
      {true, 19.99f, true, 20.0f, true, "20.00 \u03A9"},
      {true, 20.0f, true, 20.0f, false, nullptr},
      {true, 19.996f, true, 20.0f, false, nullptr},  // only rounded to the range's decimals
      {true, 0.001f, false, 0.001f, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.up ? "up from " : "down from ") + std::to_string(c.from));
    // A new control for each case, since AddRange adds to the ranges already there and the two
    // layouts must not mix.
    auto limit = Create<SetLimit>(SetLimit::kXamlId);
    if (c.adjoining) {
      limit->Configure(0.001f, 20.0f, 3, 0, 1, nullptr);
      limit->AddRange(0.001f, 1.999f, 3, 1, 1.0f, 0.001f);
      limit->AddRange(2.0f, 20.0f, 2, 1, 1.0f, 0.01f);
    } else {
      limit->Configure(0.0f, 20.0f, 1, 0, 1, nullptr);
      limit->AddRange(0.0f, 2.0f, 1, 1, 1.0f, 0.1f);
      limit->AddRange(2.0f, 20.0f, 1, 1, 1.0f, 1.0f);
    }
    // A step writes to the selected slot, so one must be selected first. Index 1 is the button
    // named StandardLimit2, which is read below.
    limit->SelectPreset(1);
    limit->SetValue(c.from);
    // The return value tells whether the step counted as a change, which is not the same as the
    // value being different: 19.996 ends at 20.0 but still reports false.
    EXPECT_EQ(c.up ? limit->StepUp() : limit->StepDown(), c.changed);
    EXPECT_NEAR(limit->GetValue(), c.expected, 1e-5);
    if (c.changed) {
      EXPECT_NEAR(limit->PresetSlot(1), c.expected, 1e-5) << "the selected slot follows a step";
      EXPECT_EQ(Narrow(limit->FindName<RadioButton>(u"StandardLimit2")->Content()), c.shown);
    }
  }
}

TEST_F(SetLimitTest, AValueListStepsThroughItsValuesAndWrapsRound) {
  limit_->Configure(0, 0, 0, 0, 15, valueButton_);
  // Configured twice, as a page that sets its controls up again does: the
  // list must not hold every value twice.
  for (int pass = 0; pass < 2; ++pass) {
    // Each entry carries its own decimals and unit type, which is why 1.5 shows as "1.5 mm2" and
    // 4.0 as "4 mm2".
    limit_->AddListValue(1.0f, 0, 15);
    limit_->AddListValue(1.5f, 1, 15);
    limit_->AddListValue(2.5f, 1, 15);
    limit_->AddListValue(4.0f, 0, 15);
  }
  limit_->SelectPreset(0);
  // The last two cases start from values that are not in the list. Both land on an end of the list
  // and report no change, but they differ in the slot: 5.0 upwards stores 1.0, while 0.5 downwards
  // shows 4 and leaves the slot alone.
  const struct {
    float from;
    bool up;
    float expected;
    bool changed;
    const char* shown;
    bool slotTakesIt;
  } cases[] = {
      {1.5f, true, 2.5f, true, "2.5 mm2", true},
      {4.0f, true, 1.0f, true, "1 mm2", true},   // wraps to the first
      {1.0f, false, 4.0f, true, "4 mm2", true},  // wraps to the last
      {2.5f, false, 1.5f, true, "1.5 mm2", true},
      {0.5f, false, 4.0f, false, "4 mm2", false},  // below every value
      {5.0f, true, 1.0f, false, "1 mm2", true},    // above every value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.up ? "up from " : "down from ") + std::to_string(c.from));
    limit_->SelectPreset(0);
    // This must come before SetValue, because setting a preset also makes it the value in use and
    // would overwrite the starting point of the case.
    limit_->SetPresetValue(0, 3.0f);  // a slot value no step gives
    limit_->SetValue(c.from);
    EXPECT_EQ(c.up ? limit_->StepUp() : limit_->StepDown(), c.changed);
    EXPECT_FLOAT_EQ(limit_->GetValue(), c.expected);
    EXPECT_EQ(PresetText(0), c.shown);
    // The text and the slot are checked apart because they can disagree: for 0.5 downwards the
    // button shows "4 mm2" while the slot still holds 3.0.
    EXPECT_FLOAT_EQ(limit_->PresetSlot(0), c.slotTakesIt ? c.expected : 3.0f);
  }
}

// The value is kept undivided and only read through the policy: with the leakage page in mode 16,
// GetValue gives a thousandth of it. The checks below therefore multiply by 1000 where they
// compare with the stored scale.
TEST_F(SetLimitTest, TheLeakagePagesMode16StopsBelowFiftyAndDividesTheValue) {
  host_.page = kLeakagePage;
  host_.leakMode = 16;
  const auto policy = std::make_shared<LeakagePagePolicy>();
  limit_->SetPolicy(policy);
  limit_->Configure(0.0f, 5000.0f, 2, 0, 5, valueButton_);
  limit_->AddRange(0.0f, 5000.0f, 2, 5, 1.0f, 1.0f);
  limit_->AddStepAcceleration(10, 2);
  limit_->SelectPreset(0);

  limit_->SetValue(55.0f);
  limit_->SetPresetValue(0, 55.0f);
  limit_->AddRange(0.0f, 5000.0f, 2, 5, 1.0f, 1.0f);  // identical: ignored
  auto coarse = Create<SetLimit>(SetLimit::kXamlId);  // the same with step 10
  coarse->SetPolicy(policy);
  coarse->Configure(0.0f, 5000.0f, 2, 0, 5, nullptr);
  coarse->AddRange(0.0f, 5000.0f, 2, 5, 1.0f, 10.0f);
  coarse->SelectPreset(0);
  coarse->SetValue(55.0f);
  // 55 - 10 would be 45, on the far side of 50, so the step is cut short at 49.99. It still counts
  // as a change, although the slot keeps its 0.
  EXPECT_TRUE(coarse->StepDown());
  EXPECT_NEAR(coarse->GetValue() * 1000.0f, 49.99f, 1e-3);
  EXPECT_FLOAT_EQ(coarse->PresetSlot(0), 0.0f) << "the 49.99 stop writes no slot";

  limit_->SetValue(1000.0f);
  // The range's own step is 1, but from 1000 the control goes down to 990, which reads as 0.99.
  EXPECT_TRUE(limit_->StepDown());
  EXPECT_FLOAT_EQ(limit_->GetValue(), 0.99f) << "1000 steps down by 10, read divided by 1000";

  // Above 50 the repeats never accelerate (elsewhere the factor 10 would
  // apply from the second repeat on).
  limit_->SetValue(60.0f);
  for (int i = 0; i < 5; ++i) limit_->StepUp();
  EXPECT_NEAR(limit_->GetValue() * 1000.0f, 65.0f, 1e-3);

  limit_->SetValue(50.0f);
  limit_->SelectPreset(1);
  limit_->SetPresetValue(1, 50.0f);
  // The preset text goes through the same division: 50 / 1000 is 0.05 at two decimals.
  EXPECT_EQ(PresetText(1), "0.05 mA");

  host_.page = kRisoPage;
  // Nothing is set again between these checks. The same stored 50 reads differently as soon as the
  // page changes, so the division must not be applied to the stored value.
  EXPECT_FLOAT_EQ(limit_->GetValue(), 50.0f) << "elsewhere the value reads plainly";

  host_.page = kLeakagePage;
  limit_->SetPolicy(nullptr);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 50.0f) << "a control without the leakage policy reads plainly";
  limit_->SetValue(55.0f);
  EXPECT_TRUE(limit_->StepDown());
  EXPECT_FLOAT_EQ(limit_->GetValue(), 54.0f) << "and steps down past 50 without the boundary";
}

TEST_F(SetLimitTest, HoldingRepeatsAfter700MsAndSpeedsUpAtThirtyRepeats) {
  // The clock has to exist before the press, so that the hold and save timers run on it and not on
  // real time.
  platform::VirtualClock clock;
  limit_->Configure(0.0f, 1000.0f, 0, 0, 0, valueButton_);
  limit_->AddRange(0.0f, 1000.0f, 0, 0, 1.0f, 1.0f);
  limit_->SetMenuId(5);
  limit_->SelectPreset(0);
  limit_->SetValue(0.0f);

  Press(u"LimitIncrement");
  EXPECT_FLOAT_EQ(limit_->GetValue(), 1.0f) << "a press steps at once";
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"click"});
  clock.Advance(699);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 1.0f);
  clock.Advance(1);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 2.0f) << "the first repeat comes 700 ms after the press";
  EXPECT_EQ(host_.Events(), (std::vector<std::string>{"click", "click"}));
  // The first repeat brought the value to 2; 28 more at 80 ms, 2240 ms in all, bring it to 30.
  clock.Advance(80 * 28);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 30.0f) << "repeats 80 ms apart";
  // The press itself is counted: one press and 29 repeats make 30. That count also picks the
  // interval, so the very next repeat already comes after 40 ms.
  EXPECT_EQ(limit_->RepeatCount(), 30);
  clock.Advance(39);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 30.0f);
  clock.Advance(1);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 31.0f) << "40 ms from the thirtieth repeat on";
  clock.Advance(40);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 32.0f);

  Release(u"LimitIncrement");
  EXPECT_EQ(limit_->RepeatCount(), 0);
  // The release starts an 800 ms wait before the save. Stopping at 799 and then adding one pins
  // the limit exactly.
  clock.Advance(799);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 32.0f) << "no step after the release";
  EXPECT_TRUE(Presets(5).empty()) << "nothing is written before 800 ms";
  clock.Advance(1);
  // All four slots are written, the untouched ones with their 1.0. The save does not mark a
  // selection, so Last_Selected is 0 even for the preset in use.
  EXPECT_EQ(Presets(5), (std::vector<std::string>{"0|32.0|0|0", "1|1.0|0|0", "2|1.0|0|0", "3|1.0|0|0"}));
}

TEST_F(SetLimitTest, ASpeedListAndAccelerationsShapeTheRepeats) {
  platform::VirtualClock clock;
  limit_->Configure(0.0f, 1000.0f, 0, 0, 0, valueButton_);
  limit_->AddRange(0.0f, 1000.0f, 0, 0, 1.0f, 1.0f);
  // The first argument is the factor, the second the repeat count from which it applies. Factors
  // that apply together are multiplied: from 20 on, a step is 2 x 3 = 6 times the range's step.
  limit_->AddStepAcceleration(2, 10);
  limit_->AddStepAcceleration(3, 20);
  // One entry reaching from 0 to INT_MAX replaces the usual 80 and 40 ms for the whole hold. The
  // 700 ms before the first repeat stay as they are.
  limit_->AddThreadSpeed(0, INT_MAX, 150);
  limit_->SelectPreset(0);
  limit_->SetValue(0.0f);

  Press(u"LimitIncrement");
  EXPECT_FLOAT_EQ(limit_->GetValue(), 1.0f);
  clock.Advance(700 + 150 * 8);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 10.0f) << "nine repeats of 1, 150 ms apart";
  clock.Advance(150);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 12.0f) << "doubled from ten repeats on";
  // Ten repeats: nine of 2 take 12 to 30 and the count to 20, then one of 6 gives 36.
  clock.Advance(150 * 10);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 36.0f) << "nine more doubled steps, then the factors multiply to 6";
  Release(u"LimitIncrement");
}

TEST_F(SetLimitTest, AHoldEndsAtTheBoundWithTheRefusalAndANewPressCancelsThePendingSave) {
  platform::VirtualClock clock;
  limit_->Configure(0.0f, 5.0f, 0, 0, 0, valueButton_);
  limit_->AddRange(0.0f, 5.0f, 0, 0, 1.0f, 1.0f);
  limit_->SetMenuId(6);
  limit_->SelectPreset(0);
  limit_->SetValue(3.0f);

  Press(u"LimitIncrement");
  // The press gives 4 and the repeat at 700 ms gives 5. The one at 780 ms is refused and ends the
  // hold, so nothing more happens at 860 ms and there is a single "refuse".
  clock.Advance(700 + 80 + 80);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 5.0f);
  EXPECT_FALSE(limit_->IsHolding()) << "the bound ends the hold";
  EXPECT_EQ(host_.Events(), (std::vector<std::string>{"click", "click", "refuse"}));

  Release(u"LimitIncrement");
  EXPECT_TRUE(limit_->SavePending()) << "the later release still schedules the save";
  clock.Advance(500);
  // This comes 500 ms after the release, with the first save still waiting, and steps from 5 to 4.
  Press(u"LimitDecrement");
  EXPECT_FALSE(limit_->SavePending()) << "a new press cancels the save";
  Release(u"LimitDecrement");
  // By now 1299 ms have passed since the first release, so a first save that had not been
  // cancelled would show up in the table here.
  clock.Advance(799);
  EXPECT_TRUE(Presets(6).empty());
  clock.Advance(1);
  // Only the value after the second press is stored; the 5 reached by the first hold never gets
  // there.
  EXPECT_EQ(Presets(6).front(), "0|4.0|0|0");
}

TEST_F(SetLimitTest, TheValueButtonReselectsTheSavedPresetAndCommitsOnAWorker) {
  Exec("INSERT INTO StandardLimits VALUES (NULL, 0.5, 77, 0, 0, 0), (NULL, 1.2, 77, 1, 1, 0),"
       " (NULL, 2.5, 77, 2, 0, 0), (NULL, 5.0, 77, 3, 0, 0)");
  ConfigureRpe(77);
  // Checking the button loads the marked row, here preset 1 with 1.2, and makes it the value in
  // use.
  valueButton_->SetIsChecked(true);
  EXPECT_TRUE(Preset(1)->IsChecked());
  EXPECT_FLOAT_EQ(limit_->GetValue(), 1.2f);
  EXPECT_EQ(Narrow(valueButton_->Content()), "1.200 \u03A9");

  EXPECT_TRUE(limit_->StepUp());
  // Unchecking is the commit. The text changes within the call, but the row is written by a
  // worker, so the table has to be polled until 1.201 appears.
  valueButton_->SetIsChecked(false);
  EXPECT_EQ(Narrow(valueButton_->Content()), "1.201 \u03A9");
  EXPECT_TRUE(testing_support::WaitFor([] {
    return Rows("SELECT LimitValue FROM StandardLimits WHERE MenuID = 77 AND ButtonID = 1") ==
           std::vector<std::string>{"1.201"};
  })) << "the commit never stored the stepped preset";

  // Locked, the value button's events do nothing.
  limit_->Lock();
  // The lock does not stop stepping: the value moves on to 1.202, and only the value button stays
  // at the 1.201 committed before.
  EXPECT_TRUE(limit_->StepUp());
  valueButton_->SetIsChecked(true);
  valueButton_->SetIsChecked(false);
  EXPECT_EQ(Narrow(valueButton_->Content()), "1.201 \u03A9") << "a locked control does not commit";
  limit_->Unlock();
}

TEST_F(SetLimitTest, NothingReachesTheTableWhileAnAutoTestIsEdited) {
  Exec("INSERT INTO StandardLimits VALUES (NULL, 0.5, 77, 0, 1, 0), (NULL, 1.2, 77, 1, 0, 0),"
       " (NULL, 2.5, 77, 2, 0, 0), (NULL, 5.0, 77, 3, 0, 0)");
  ConfigureRpe(77);
  // Taken after the configuration, so the comparison covers just what happens in edit mode.
  const auto before = Presets(77);
  AutoEditMode = true;
  Preset(2)->SetIsChecked(true);  // a preset chosen while editing a step
  EXPECT_EQ(limit_->GetSelectedPreset(), 2);
  EXPECT_TRUE(limit_->StepUp());
  limit_->SavePresets();
  limit_->SetDefaultPresets(9, 9, 9, 9);
  // The table still marks button 0, so a selection read from there would give 0 and not 2.
  EXPECT_EQ(limit_->LoadSelectedPreset(), 2) << "the selection comes from the checked index";
  EXPECT_EQ(Presets(77), before);
  // The flag is a global that outlives this test; left on, it would keep later tests from writing
  // to the table.
  AutoEditMode = false;
}

TEST_F(SetLimitTest, ChoosingAPresetMarksItAndShowsItOnTheValueButton) {
  ConfigureRpe(77);
  limit_->SetDefaultPresets(0.1f, 0.2f, 0.5f, 1.0f);
  // First use: the value in use is the selected default, not the 1.0 an
  // empty table reads as.
  EXPECT_FLOAT_EQ(limit_->GetValue(), 0.1f);
  EXPECT_EQ(Narrow(valueButton_->Content()), "0.100 \u03A9");
  limit_->ShowPresetValues();
  // Checking a preset does three things at once: it becomes the selection, its value goes to the
  // value button, and the mark in the table moves to its row.
  Preset(2)->SetIsChecked(true);
  EXPECT_EQ(limit_->GetSelectedPreset(), 2);
  EXPECT_FLOAT_EQ(limit_->GetValue(), 0.5f);
  EXPECT_EQ(Narrow(valueButton_->Content()), "0.500 \u03A9");
  EXPECT_EQ(Rows("SELECT ButtonID FROM StandardLimits WHERE MenuID = 77 AND Last_Selected = 1"),
            std::vector<std::string>{"2"});

  char16_t buf[5];
  // The size counts the terminator too, so "0.500" is cut to four characters here and to two with
  // a size of 3. The text is cut short, not rounded.
  EXPECT_EQ(Narrow(limit_->GetSelectedLimitText(buf, sizeof buf / sizeof buf[0])), "0.50");
  EXPECT_EQ(Narrow(limit_->GetValueText(buf, 3)), "0.");

  // Setting a preset's value also selects that preset and makes 7.5 the value in use. It falls in
  // the upper range and so shows two decimals.
  limit_->SetPresetValue(3, 7.5f);
  EXPECT_TRUE(Preset(3)->IsChecked());
  EXPECT_EQ(PresetText(3), "7.50 \u03A9");
  EXPECT_FLOAT_EQ(limit_->GetValue(), 7.5f);
  limit_->SetPresetValue(3, -1.0f);
  limit_->SetPresetValue(11, 2.0f);
  EXPECT_FLOAT_EQ(limit_->PresetSlot(3), 7.5f) << "a negative value or an unknown type is ignored";
}

TEST_F(SetLimitTest, TheRpePagesKeepTheirComputedLimitOnTheValueButton) {
  // On the 2-wire page the button is written only for limit type 2 with range 0, on the 4-wire
  // page only for limit type 2. The menu counts as well: on the Riso page, with equal settings,
  // menu 1 keeps the computed text and 331032 does not.
  const struct {
    PageId page;
    int rpe2LimitType, rpe2Range, rpe4LimitType;
    int menu;
    bool written;
  } cases[] = {
      {kRpe2WirePage, 0, 0, -1, 50, false}, {kRpe2WirePage, 1, 0, -1, 50, false}, {kRpe2WirePage, 2, 0, -1, 50, true},
      {kRpe2WirePage, 2, 1, -1, 331032, false}, {kRisoPage, 2, 0, -1, 1, false}, {kRisoPage, 2, 0, -1, 331032, true},
      {kRpe4WirePage, -1, -1, 1, 50, false}, {kRpe4WirePage, -1, -1, 2, 50, true}, {kRisoPage, 0, 0, 0, 50, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " menu " + std::to_string(c.menu));
    host_.page = c.page;
    host_.SetPageSetting(kRpe2WirePage, 59, c.rpe2LimitType);
    host_.SetPageSetting(kRpe2WirePage, 3, c.rpe2Range);
    host_.SetPageSetting(kRpe4WirePage, 56, c.rpe4LimitType);
    auto button = std::make_shared<RadioButton>();
    // A text the control would not produce itself. It is set before the configuration, so any
    // write during the setup shows up as well as one by Refresh.
    button->SetContent(u"computed");
    auto limit = Create<SetLimit>(SetLimit::kXamlId);
    limit->SetPolicy(continuity::RpeLimits());
    limit->Configure(0, 20, 2, 0, 1, button);
    limit->AddRange(0.0f, 20.0f, 2, 1, 1.0f, 0.01f);
    limit->SetMenuId(c.menu);
    limit->SetValue(0.3f);
    limit->Refresh();
    EXPECT_EQ(Narrow(button->Content()), c.written ? "0.30 \u03A9" : "computed");

    // A control of another page (no RPE policy) always writes its button.
    button->SetContent(u"computed");
    limit->SetPolicy(nullptr);
    limit->Refresh();
    EXPECT_EQ(Narrow(button->Content()), "0.30 \u03A9");
  }
}

TEST_F(SetLimitTest, ServiceModeRewritesFourRowsById) {
  // The IDs are given outright because ApplyServiceLimits finds its rows by them. All five rows
  // share menu 4, and 140 lies just outside the rewritten 141 to 144, so it shows that neighbours
  // keep their value.
  Exec("INSERT INTO StandardLimits VALUES (140, 1, 4, 0, 0, 0), (141, 1, 4, 0, 0, 0), (142, 1, 4, 1, 0, 0),"
       " (143, 1, 4, 2, 0, 0), (144, 1, 4, 3, 0, 0)");
  ApplyServiceLimits();
  EXPECT_EQ(Rows("SELECT ID, LimitValue FROM StandardLimits ORDER BY ID"),
            (std::vector<std::string>{"140|1.0", "141|250.0", "142|2500.0", "143|800.0", "144|5100.0"}));
}

TEST_F(SetLimitTest, NumbersKeepTheirPointInACommaLocale) {
  // The locale applies to everything below, both the texts on screen and the numbers put into SQL.
  // There a comma would split 0.25 into two values.
  CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no comma-decimal locale (de_DE) is available or can be built";
  ConfigureRpe(77);
  limit_->SetDefaultPresets(0.25f, 0.5f, 1.5f, 2.5f);
  limit_->ShowPresetValues();
  EXPECT_EQ(PresetText(3), "2.50 \u03A9");
  EXPECT_EQ(Presets(77).front(), "0|0.25|1|0");
  EXPECT_EQ(Narrow(FormatDecimals(1.5, 1)), "1.5");
}

}  // namespace
}  // namespace limits_test
