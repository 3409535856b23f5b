// The RCD page as auto-test step editor and executor, on its real layout and
// a real database, with the step store recorded and the board simulator
// recording the stop frames: creating, loading for a run and for editing,
// completing, and the step row's summary by type and mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/rcd/rcd_page.h"
#include "measure/rcd/rcd_rules.h"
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
#include "tests/support/setting_page.h"
#include "measure/rcd/rcd_function.h"

namespace rcd {
namespace {

using platform::ui::Ref;

// The fixture loads the real page but replaces what lies on both sides of it: steps_ stands in for
// the step store through hooks, and board_ receives the frames.
class RcdAutoStepsTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    // Both modes are global and the tests switch them on, so they are cleared here and again in
    // TearDown.
    AutoEditMode = false;
    AutoRunMode = false;
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, {{382, "ADD STEP"}, {337, "COMPLETE"}, {339, "EDIT STEP"}, {359, "AUTO RUN"}, {77, "RAMP"}}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(board_.Start());
    // The contact voltage page is put in place before the RCD page is loaded, with a callback that
    // answers choice 0.
    testing_support::PlaceSettingPage(kContactVoltagePage, 53, [] { return 0; });
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RCDUI", kRcdPage, &page_));
    SetAutoStepHooks(steps_.Hooks());
    // Takes off the frames sent while the page loaded, so that a test counts its own alone.
    board_.Sent();
  }

  void TearDown() override {
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    // The hooks lead to steps_, a member of this fixture; left in place they would outlive it.
    SetAutoStepHooks({});
    SetPage(kContactVoltagePage, nullptr);
    // The page is let go before the application that its controls belong to is stopped.
    page_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    CurrentPageId = kBootScreenPage;
  }

  // A missing element counts as hidden here, whereas Text below follows the pointer without a
  // check and needs the name to exist.
  bool Visible(std::u16string_view name) {
    auto e = page_->FindElement(name);
    return e && e->IsVisible();
  }
  Ref<platform::ui::ButtonBase> Button(std::u16string_view name) {
    return page_->FindName<platform::ui::ButtonBase>(name);
  }
  std::u16string Text(std::u16string_view name) { return page_->FindName<platform::ui::TextBlock>(name)->Text(); }
  // The page writes its texts into elements the row already holds, so each slot needs one of its
  // own before BuildAutoResultTexts is called.
  static AutoResultRow NewRow() {
    AutoResultRow row;
    for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
    return row;
  }
  static std::shared_ptr<AutoStep> Step() { return std::make_shared<AutoStep>(4, kRcdPage, 1); }

  testing_support::SqlErrorWatch sqlErrors_;
  platform::VirtualClock clock_;
  testing_support::RecordingSteps<RcdStepParams> steps_;
  testing_support::RecordingBoard board_;
  Ref<platform::ui::Application> app_;
  Ref<RCDUI> page_;
};

TEST_F(RcdAutoStepsTest, CreatingAStepMarksThePageForReloadAndReturnsToTheStepList) {
  AutoEditMode = true;
  // Cleared first, so the 1 expected below can come from this call alone.
  PageReloadFlags[kRcdPage] = 0;
  page_->BeginAutoStepCreation();
  EXPECT_EQ(Button(u"AUTOComplete")->Content(), u"ADD STEP");
  EXPECT_TRUE(Visible(u"AUTOComplete"));
  EXPECT_TRUE(Visible(u"MeasurementAUTOLabel"));
  EXPECT_EQ(PageReloadFlags[kRcdPage].load(), 1);
  EXPECT_TRUE(page_->StepBeingCreated());
  testing_support::Click(Button(u"AUTOComplete"));
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  // Completing a new step goes to the step list without a write through the store's hook, unlike
  // an edited step, which is written at once.
  EXPECT_TRUE(steps_.written.empty());
}

TEST_F(RcdAutoStepsTest, LoadingForARunAppliesTheStepAndCollapsesPolarityInModeFive) {
  // The fields are type, IΔn index, mode, polarity, a limit and its preset, as the getters below
  // read them back.
  steps_.stored = {1, 1, kAutoMode, 1, 0.3f, 1};
  AutoRunMode = true;
  page_->LoadAutoStep(Step(), false);
  EXPECT_EQ(Text(u"MeasurementAUTOLabel"), u"AUTO RUN");
  EXPECT_FALSE(Visible(u"AUTOComplete"));
  EXPECT_FALSE(Visible(u"RCDPOL"));
  EXPECT_EQ(page_->GetType(), 1);
  EXPECT_EQ(page_->GetIdn(), 1);
  EXPECT_EQ(page_->GetMode(), kAutoMode);
  EXPECT_EQ(page_->GetPolarity(), 1);
  // A step being run fixes its parameters, so the tabs are locked; the same button is enabled when
  // a step is loaded for editing.
  EXPECT_FALSE(Button(u"IdeltaN")->IsEnabled());
  const RcdStepParams p = page_->StepParams();
  EXPECT_EQ(p.measurement, kAutoMode);
  EXPECT_EQ(p.limitPreset, 1);

  // The same page then takes a step of another mode, which shows that the polarity tab comes back
  // and is not lost for good after mode 5.
  steps_.stored.measurement = 0;
  page_->LoadAutoStep(Step(), false);
  EXPECT_TRUE(Visible(u"RCDPOL"));

  // COMPLETE during a run step stops the page twice over and hands back.
  board_.Sent();
  page_->CompleteAutoStep();
  const std::vector<std::string> sent = board_.Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), ">01E299::252"), 2);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(steps_.written.empty());
}

TEST_F(RcdAutoStepsTest, CompletingAnEditedStepWritesThePageAndOutsideTheModesRefuses) {
  steps_.stored = {0, 1, 0, 0, 0.3f, 0};
  AutoEditMode = true;
  page_->LoadAutoStep(Step(), true);
  EXPECT_EQ(Text(u"MeasurementAUTOLabel"), u"EDIT STEP");
  EXPECT_TRUE(Visible(u"AUTOComplete"));
  EXPECT_TRUE(Button(u"IdeltaN")->IsEnabled());
  // One parameter is changed after the load, so the written step must mix the new polarity 1 with
  // the stored type 0.
  testing_support::Click(Button(u"POLNEG"));
  testing_support::Click(Button(u"AUTOComplete"));
  ASSERT_EQ(steps_.written.size(), 1u);
  EXPECT_EQ(steps_.written[0].polarity, 1);
  EXPECT_EQ(steps_.written[0].type, 0);
  EXPECT_EQ(steps_.reloads, 1);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_EQ(page_->KeptStep(), nullptr);

  AutoEditMode = false;
  // The page is made current again so that an unwanted switch to the AUTO menu would be seen.
  CurrentPageId = kRcdPage;
  page_->CompleteAutoStep();
  EXPECT_EQ(CurrentPageId.load(), kRcdPage);
  EXPECT_EQ(steps_.written.size(), 1u);
}

// The row: type with "S" for the selective types, mode 4 with text 77, no
// polarity pair in mode 5.
TEST_F(RcdAutoStepsTest, StepRowSummaryByTypeAndMode) {
  struct Case {
    int type, mode;
    bool selective, polarity;
  } cases[] = {{1, 0, false, true}, {3, 0, true, true}, {4, kRampMode, true, true}, {1, kAutoMode, false, false}};
  AutoRunMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode);
    // IΔn and polarity stay the same in each case, so the rows differ by type and mode alone.
    steps_.stored = {c.type, 1, c.mode, 0, 0.3f, 0};
    AutoResultRow row = NewRow();
    PageReloadFlags[kRcdPage] = 0;
    page_->BuildAutoResultTexts(*Step(), row);
    EXPECT_EQ(PageReloadFlags[kRcdPage].load(), 1) << "drawing a row marks the page for reload";
    std::u16string type = Text(u"TypeTabContent");
    if (c.selective) type += u"S";
    std::u16string mode = Text(u"TabContentBox");
    if (c.mode == kRampMode) mode += u" RAMP";
    // The expected row is put together from the captions the page shows, so the test does not
    // depend on the wording. Type 3 gives the type text with an S added, and ramp adds text 77,
    // RAMP in the loaded language.
    std::u16string expected = Button(u"Type")->Text() + u":" + type + u", " + Button(u"IdeltaN")->Text() + u":" +
                              Button(u"IdeltaN")->Content() + u", " + Button(u"Mode")->Text() + u":" + mode;
    // In AUTO mode the sequence runs both polarities, so naming one in the row would mislead.
    if (c.polarity) expected += u", " + Button(u"RCDPOL")->Text() + u":" + Button(u"RCDPOL")->Content();
    EXPECT_EQ(row.parameterRuns[0]->Text(), expected);
    EXPECT_EQ(row.parameterRuns[1]->Text(), u"");
  }
}

// The AUTO pages and the Enter key reach the step operations through the
// page's own members.
TEST_F(RcdAutoStepsTest, ThePageRowBringsItsStepOperations) {
  // The check takes the page's type alone, so it needs no step and no row.
  EXPECT_TRUE(testing_support::BringsStepOperations<RCDUI>());
}

}  // namespace
}  // namespace rcd
