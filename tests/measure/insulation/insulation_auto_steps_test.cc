// The insulation and HV flash pages as auto-test step editors and executors,
// on their real layouts and a real database, with the step store recorded:
// creating, loading for a run and for editing, completing, the step rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/insulation/hv_rules.h"
#include "measure/insulation/hv_ui.h"
#include "measure/insulation/riso_rules.h"
#include "measure/insulation/riso_ui.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"
#include "shell/auto_steps.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/support/step_operations.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/recording_steps.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"

namespace insulation {
namespace {

using platform::ui::Ref;

// Fixture with both pages loaded afresh for each test. The AUTO mode flags, the reload flags and
// the current page id are program globals, so a test sets them itself before the call it checks,
// and TearDown puts back the mode flags and the page id.
class InsulationAutoStepsTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    // The button and label captions the tests compare against are given here by text id, so an
    // expectation such as "EDIT STEP" depends on this table and not on the wording of a language
    // file.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, {{382, "ADD STEP"}, {337, "COMPLETE"}, {339, "EDIT STEP"}, {359, "AUTO RUN"}}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RisoUI", kRisoPage, &riso_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"HVFlashUI", kHvPage, &hv_));
  }

  // Runs after the test body, so the recorder declared there is already destroyed: the hooks must
  // be cleared before anything can call into it. The pages are released while the program still
  // exists, and StopPageProgram comes after them.
  void TearDown() override {
    instrument::ResetRunControl();
    sqlErrors_.Verify();
    SetAutoStepHooks({});
    riso_.reset();
    hv_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    CurrentPageId = kBootScreenPage;
  }

  // A name the layout does not have counts as not visible, so a false result alone does not tell a
  // hidden element from an absent one.
  template <class Page>
  static bool Visible(Page& page, std::u16string_view name) {
    auto e = page.FindElement(name);
    return e && e->IsVisible();
  }
  template <class Page>
  static Ref<platform::ui::ButtonBase> Button(Page& page, std::u16string_view name) {
    return page.template FindName<platform::ui::ButtonBase>(name);
  }
  template <class Page>
  static std::u16string Label(Page& page) {
    return page.template FindName<platform::ui::TextBlock>(u"MeasurementAUTOLabel")->Text();
  }
  // One pair of the step line as the page itself shows it, the tab's caption and its value, for
  // example "MODE:MANUAL".
  static std::u16string Pair(const Ref<platform::ui::ButtonBase>& tab) { return tab->Text() + u":" + tab->Content(); }
  // A row that belongs to no page: each run and image is created here so that BuildAutoResultTexts
  // has elements to write into.
  static AutoResultRow NewRow() {
    AutoResultRow row;
    for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
    return row;
  }
  static std::shared_ptr<AutoStep> Step(PageId type) { return std::make_shared<AutoStep>(5, type, 2); }
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }

  testing_support::SqlErrorWatch sqlErrors_;
  // Built with the fixture, before SetUp loads the pages, and destroyed after the members declared
  // below it. No test here advances it.
  platform::VirtualClock clock_;
  Ref<platform::ui::Application> app_;
  Ref<RisoUI> riso_;
  Ref<HVFlashUI> hv_;
};

TEST_F(InsulationAutoStepsTest, CreatingAStepMarksThePageForReloadAndTurnsBurnIntoManual) {
  AutoEditMode = true;
  PageReloadFlags[kRisoPage] = 0;
  PageReloadFlags[kHvPage] = 0;
  // Start from BURN, so that the manual mode checked below can only come from
  // BeginAutoStepCreation.
  hv_->SetMode(kHvBurn);
  riso_->BeginAutoStepCreation();
  hv_->BeginAutoStepCreation();
  EXPECT_EQ(Button(*riso_, u"AUTOComplete")->Content(), u"ADD STEP");
  EXPECT_EQ(Button(*hv_, u"AUTOComplete")->Content(), u"ADD STEP");
  EXPECT_TRUE(Visible(*riso_, u"MeasurementAUTOLabel"));
  EXPECT_TRUE(Visible(*hv_, u"AUTOComplete"));
  EXPECT_EQ(PageReloadFlags[kRisoPage].load(), 1);
  EXPECT_EQ(PageReloadFlags[kHvPage].load(), 1);
  EXPECT_TRUE(riso_->NewStep.load());
  EXPECT_TRUE(hv_->NewStep.load());
  EXPECT_EQ(hv_->GetMode(), kHvManual) << "BURN is no step";

  // COMPLETE hands a new step back to the step list.
  testing_support::Click(Button(*riso_, u"AUTOComplete"));
  // A new step goes to the step selection page, whereas completing a loaded step, in the tests
  // below, goes to the AUTO menu.
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
}

TEST_F(InsulationAutoStepsTest, RisoStepLoadsForARunAndIsRewrittenAfterEditing) {
  testing_support::RecordingSteps<RisoStepParams> steps;
  // In order: mode, timer value 75, timer button 1, test voltage index 3, limit 20 and limit
  // preset 2. Index 3 differs from the factory index 2, so the getters below show that the step
  // was really loaded.
  steps.stored = {kRisoTimed, 75, 1, 3, 20.0f, 2};
  SetAutoStepHooks(steps.Hooks());
  AutoRunMode = true;
  riso_->LoadAutoStep(Step(kRisoPage), false);
  EXPECT_EQ(Label(*riso_), u"AUTO RUN");
  EXPECT_FALSE(Visible(*riso_, u"AUTOComplete"));
  EXPECT_FALSE(Button(*riso_, u"Mode")->IsEnabled());
  EXPECT_EQ(riso_->GetMode(), kRisoTimed);
  EXPECT_EQ(riso_->GetTestVoltageIndex(), 3);
  EXPECT_EQ(riso_->GetTimerValue(), 75);
  EXPECT_EQ(riso_->GetTimerButton(), 1);
  EXPECT_EQ(Stored(RisoUI::kModeSetting), 0) << "a step changes no stored setting";
  const RisoStepParams p = riso_->StepParams();
  EXPECT_FLOAT_EQ(p.limit, 20.0f);
  EXPECT_EQ(p.limitPreset, 2);

  // Completing during a run step: back to the AUTO menu, nothing written.
  riso_->CompleteAutoStep();
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(steps.written.empty());

  AutoRunMode = false;
  AutoEditMode = true;
  // The second argument selects editing: the same stored step now comes up with its tabs enabled
  // and COMPLETE visible, where the run load above had them disabled and hidden.
  riso_->LoadAutoStep(Step(kRisoPage), true);
  EXPECT_EQ(Label(*riso_), u"EDIT STEP");
  EXPECT_TRUE(Visible(*riso_, u"AUTOComplete"));
  EXPECT_TRUE(Button(*riso_, u"Mode")->IsEnabled());
  // Picks index 1 in place of the stored 3. The written step must then carry the new voltage and
  // still the untouched timed mode.
  testing_support::Click(Button(*riso_, u"RISO250V"));
  // The completion in the run phase left the AUTO menu as the current page. Without this reset the
  // page check after the click would pass even if COMPLETE did not navigate.
  CurrentPageId = kRisoPage;
  testing_support::Click(Button(*riso_, u"AUTOComplete"));
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].testVoltage, 1);
  EXPECT_EQ(steps.written[0].mode, kRisoTimed);
  EXPECT_EQ(steps.reloads, 1);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_EQ(riso_->KeptStep(), nullptr);

  // Outside the AUTO modes COMPLETE refuses and leaves the page.
  AutoEditMode = false;
  CurrentPageId = kRisoPage;
  riso_->CompleteAutoStep();
  EXPECT_EQ(CurrentPageId.load(), kRisoPage);
}

TEST_F(InsulationAutoStepsTest, RisoRowSummaryAndRepeatedDrawing) {
  testing_support::RecordingSteps<RisoStepParams> steps;
  steps.stored = {kRisoManual, 10, 0, 2, 1.0f, 0};
  SetAutoStepHooks(steps.Hooks());
  AutoRunMode = true;
  AutoResultRow row = NewRow();
  row.hasResult = true;
  row.resultText = u"> 999 M\u03A9";
  row.state = 1;
  PageReloadFlags[kRisoPage] = 0;
  riso_->BuildAutoResultTexts(*Step(kRisoPage), row);
  EXPECT_EQ(PageReloadFlags[kRisoPage].load(), 1) << "drawing a row marks the page for reload";
  // Counted after the first drawing, so ranges which that one sets up belong to the baseline and
  // only growth by the three repeats fails.
  const int ranges = riso_->Box().RangeCount();
  for (int i = 0; i < 3; ++i) riso_->BuildAutoResultTexts(*Step(kRisoPage), row);
  EXPECT_EQ(riso_->Box().RangeCount(), ranges) << "drawing again appends no range";
  // The step line ran its pairs together ("MODE:MANUAL,U:500 V,LIMIT:…"):
  // each comma is followed by a space.
  EXPECT_EQ(row.parameterRuns[0]->Text(), Pair(Button(*riso_, u"Mode")) + u", U:" +
                                              Button(*riso_, u"Voltage")->Content() + u", " +
                                              Pair(Button(*riso_, u"Limit")));
  EXPECT_EQ(row.resultRuns[0]->Text(), u"> 999 M\u03A9");
  EXPECT_TRUE(row.icons[3]->IsVisible()) << "a passed step shows its Ok image";
}

TEST_F(InsulationAutoStepsTest, HvStepLoadsItsPresetsAndItsRowHasTwoPairsInBurn) {
  testing_support::RecordingSteps<HvFlashStepParams> steps;
  // In order: mode, test voltage 1500 with preset 1, trip limit 5 with preset 2, the current
  // shown, timer value 40 and timer button 1.
  steps.stored = {kHvRamp75, 1500.0f, 1, 5.0f, 2, kHvReal, 40, 1};
  SetAutoStepHooks(steps.Hooks());
  AutoRunMode = true;
  hv_->LoadAutoStep(Step(kHvPage), false);
  EXPECT_EQ(Label(*hv_), u"AUTO RUN");
  EXPECT_FALSE(Button(*hv_, u"Mode")->IsEnabled());
  EXPECT_EQ(hv_->GetMode(), kHvRamp75);
  EXPECT_EQ(hv_->GetCharacteristic(), kHvReal);
  EXPECT_FLOAT_EQ(hv_->TestVoltage(), 1500.0f);
  EXPECT_FLOAT_EQ(hv_->TripLimit(), 5.0f);
  EXPECT_EQ(hv_->GetTimerValue(), 40);
  EXPECT_EQ(hv_->GetTimerButton(), 1);
  const HvFlashStepParams p = hv_->StepParams();
  EXPECT_EQ(p.testVoltagePreset, 1);
  EXPECT_EQ(p.tripLimitPreset, 2);
  EXPECT_EQ(p.currentShown, kHvReal);

  AutoResultRow row = NewRow();
  PageReloadFlags[kHvPage] = 0;
  hv_->BuildAutoResultTexts(*Step(kHvPage), row);
  EXPECT_EQ(PageReloadFlags[kHvPage].load(), 1);
  const std::u16string twoPairs = Pair(Button(*hv_, u"Mode")) + u", U:" + Button(*hv_, u"UTest")->Content();
  // The characteristic's value is read from its own text block, not from the tab's content, so
  // Pair does not fit the fourth pair.
  EXPECT_EQ(row.parameterRuns[0]->Text(),
            twoPairs + u", " + Pair(Button(*hv_, u"Limit")) + u", " + Button(*hv_, u"ITChar")->Text() + u":" +
                hv_->FindName<platform::ui::TextBlock>(u"CharTabContent")->Text());
  // Changing the recorder's stored step is enough, because each drawing reads the step again. In
  // BURN the limit and the characteristic drop out and mode and voltage remain. The expected text
  // is built anew since the Mode tab's content has changed with the drawing.
  steps.stored.mode = kHvBurn;
  hv_->BuildAutoResultTexts(*Step(kHvPage), row);
  EXPECT_EQ(row.parameterRuns[0]->Text(),
            Pair(Button(*hv_, u"Mode")) + u", U:" + Button(*hv_, u"UTest")->Content());

  AutoRunMode = false;
  AutoEditMode = true;
  // Back to a mode that can be a step before the edit. Nothing is edited on the page, so the write
  // must return the loaded values, 1500 V among them.
  steps.stored.mode = kHvManual;
  hv_->LoadAutoStep(Step(kHvPage), true);
  hv_->CompleteAutoStep();
  // An assertion that stops the test, since the next lines index the first written step. The run
  // phase above completed nothing, so the single entry comes from this edit.
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].mode, kHvManual);
  EXPECT_FLOAT_EQ(steps.written[0].testVoltage, 1500.0f);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
}

// The AUTO pages and the Enter key reach the step operations through the
// pages' own members.
TEST_F(InsulationAutoStepsTest, EachPageRowBringsItsStepOperations) {
  EXPECT_TRUE(testing_support::BringsStepOperations<RisoUI>());
  EXPECT_TRUE(testing_support::BringsStepOperations<HVFlashUI>());
}

}  // namespace
}  // namespace insulation
