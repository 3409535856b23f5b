// The two RPE pages as auto-test step editors and executors, on their real
// layouts and a real database, with the step store recorded and the board
// simulator recording the stop frames: creating, loading for a run and for
// editing, completing in each mode, COMPLETE's 300 s refusal, the step rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"
#include "shell/auto_steps.h"
#include "shell/keyboard_input.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "shell/warning_message.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/support/step_operations.h"
#include "tests/support/device_logs.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/recording_steps.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"

namespace continuity {
namespace {

using platform::ui::Ref;

// The frames board_ must have recorded after CompleteAutoStep on the 4-wire and the 2-wire page.
// Tests compare the whole vector, so one extra or missing frame fails them.
constexpr char kFourWireStop[] = ">01E199::251";
constexpr char kTwoWireStop[] = ">01E099::250";

// Each test loads both pages on a temporary root and drives them directly. Steps come from the
// `stored` member of a recorder and, when a page completes an edit, land in its `written` list.
// Only the 4-wire recorder is hooked up by default; a test that loads 2-wire steps must install
// steps2_.Hooks() or BothHooks() first.
class RpeAutoStepsTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    // The mode flags are globals shared by the tests in this process, so they are cleared before
    // the pages load and again in TearDown.
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    Compensation().Reset();
    // A fatal failure inside a helper only returns from that helper; the wrapper stops SetUp as
    // well, so later steps do not run on a half-started program. The numbered texts supply the
    // exact words that the tests compare with labels, buttons and the warning.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, {{382, "ADD STEP"}, {337, "COMPLETE"}, {339, "EDIT STEP"}, {359, "AUTO RUN"}, {405, "Too long."}},
        &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(board_.Start());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"Rpe4WireUI", kRpe4WirePage, &four_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"Rpe2WireUI", kRpe2WirePage, &two_));
    SetAutoStepHooks(steps4_.Hooks());
    // Loading the pages may already have produced frames and sounds. Both calls drop what has
    // gathered so far, so a test's first exact comparison sees only what the test caused.
    board_.Sent();
    Sounds();
  }

  void TearDown() override {
    // Overlay threads are waited for first, so that none is still running when the pages and the
    // application are released below.
    testing_support::WaitForOverlayThreads();
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    // The installed hooks come from recorders that are members of this fixture. Empty hooks
    // replace them before those members are destroyed.
    SetAutoStepHooks({});
    four_.reset();
    two_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    Compensation().Reset();
  }

  // The refusal and button sounds since the last call.
  std::vector<std::string> Sounds() {
    // Maps the log's sound names to the short words used in the expectations: "click" for an
    // accepted action, "disabled" for a refused one.
    static const testing_support::SoundLines kLines = {{"BeepEnabled_", "click"}, {"BeepDisabled_", "disabled"}};
    // The whole log is read again on each call, and debugSeen_ is passed by pointer to remember
    // how far earlier calls got. Calling Sounds() and ignoring the result is therefore the way to
    // skip what has been logged so far.
    return testing_support::SoundsSince(testing_support::WithoutTimes(temp_.Read("dev/debug.log")), &debugSeen_,
                                        kLines);
  }

  // Both pages' steps recorded: the hooks hand each page its own struct.
  AutoStepHooks BothHooks() {
    // Starts from the 4-wire recorder's hooks and replaces just reading and writing, so every
    // other hook still belongs to steps4_.
    AutoStepHooks h = steps4_.Hooks();
    AutoStepHooks h2 = steps2_.Hooks();
    // The init-captures copy the original functions before h.readParams is overwritten; calling
    // h.readParams from inside the new lambda would not reach them. The choice depends on the
    // struct that p already holds: a 4-wire struct goes to steps4_, anything else to steps2_.
    h.readParams = [r4 = h.readParams, r2 = h2.readParams](const AutoStep& s, AutoStepParams& p) {
      return p.Find<Rpe4WireStepParams>() != nullptr ? r4(s, p) : r2(s, p);
    };
    // Writing is split by the same test on the struct, so a step is recorded by the recorder whose
    // type matches it.
    h.writeParams = [w4 = h.writeParams, w2 = h2.writeParams](const AutoStep& s, const AutoStepParams& p) {
      p.Find<Rpe4WireStepParams>() != nullptr ? w4(s, p) : w2(s, p);
    };
    return h;
  }

  template <class Page>
  static Ref<platform::ui::ButtonBase> Button(Page& page, std::u16string_view name) {
    // The word `template` is required because Page is a template parameter; without it the `<`
    // would be parsed as a comparison.
    return page.template FindName<platform::ui::ButtonBase>(name);
  }
  template <class Page>
  static bool Visible(Page& page, std::u16string_view name) {
    // A name that is not on the page counts as not visible, so a false result covers both a hidden
    // element and an absent one.
    auto e = page.FindElement(name);
    return e && e->IsVisible();
  }
  template <class Page>
  static std::u16string Label(Page& page) {
    auto block = page.template FindName<platform::ui::TextBlock>(u"MeasurementAUTOLabel");
    return block ? block->Text() : u"<none>";
  }
  // Joins a tab's two texts with a colon, the form in which a step row quotes the tab. The row
  // tests build their expected strings from it.
  static std::u16string Tab(const Ref<platform::ui::ButtonBase>& tab) { return tab->Text() + u":" + tab->Content(); }

  // The page writes its texts and icon visibility through the pointers in the row, so every slot
  // gets an object of its own. A new row also carries nothing over from an earlier drawing.
  static AutoResultRow NewRow() {
    AutoResultRow row;
    for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
    return row;
  }

  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }
  // Only the page type varies; the other two arguments are the same for every step in these tests.
  // The step's contents come from the recorder, not from this object.
  static std::shared_ptr<AutoStep> Step(PageId type) { return std::make_shared<AutoStep>(7, type, 3); }

  testing_support::SqlErrorWatch sqlErrors_;
  platform::VirtualClock clock_;
  testing_support::RecordingSteps<Rpe4WireStepParams> steps4_;
  testing_support::RecordingSteps<Rpe2WireStepParams> steps2_;
  testing_support::RecordingBoard board_;
  Ref<platform::ui::Application> app_;
  Ref<Rpe4WireUI> four_;
  Ref<Rpe2WireUI> two_;
  std::size_t debugSeen_ = 0;
};

TEST_F(RpeAutoStepsTest, CreatingAStepShowsCompleteAndMarksThePageForReload) {
  AutoEditMode = true;
  // Cleared by hand so that the 1 expected below can come only from BeginAutoStepCreation.
  PageReloadFlags[kRpe2WirePage] = 0;
  PageReloadFlags[kRpe4WirePage] = 0;
  four_->BeginAutoStepCreation();
  two_->BeginAutoStepCreation();
  // The casts give both pointers the common base type, which the braced list needs to form one
  // loop range.
  for (RpePage* page : {static_cast<RpePage*>(four_.get()), static_cast<RpePage*>(two_.get())}) {
    EXPECT_EQ(Button(*page, u"AUTOComplete")->Content(), u"ADD STEP");
    EXPECT_TRUE(Visible(*page, u"AUTOComplete"));
    EXPECT_TRUE(Visible(*page, u"MeasurementAUTOLabel"));
  }
  EXPECT_EQ(PageReloadFlags[kRpe2WirePage].load(), 1);
  EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 1);
  // This flag goes with where completing leads: a created step ends on kAutoSelectStepPage, while
  // an edited one, whose flag is false, ends on kAutoMenuPage.
  EXPECT_TRUE(four_->ReturnToStepList.load());
  EXPECT_TRUE(two_->ReturnToStepList.load());
  EXPECT_FALSE(Visible(*two_, u"LeadsCompensatedText"));
}

// COMPLETE refuses a timed step above 300 s at the high current range; the
// Enter key (CompleteAutoStep itself) does not check.
TEST_F(RpeAutoStepsTest, CompleteRefusesATimedHighRangeStepAboveThreeHundredSeconds) {
  // The cases sit on both sides of the boundary: 301 s is refused and 300 s passes, on the 4-wire
  // page and on the 2-wire page at 25 A. At the 2-wire low range even 600 s passes. The 4-wire
  // page has no range button to click, hence the null.
  struct Case {
    bool fourWire;
    const char16_t* range;  // the 2-wire range button
    int seconds;
    bool refused;
  } cases[] = {
      {true, nullptr, 301, true},       {true, nullptr, 300, false},          {false, u"Rpe2Wire25A", 301, true},
      {false, u"Rpe2Wire25A", 300, false}, {false, u"Rpe2Wire02A", 600, false},
  };
  AutoEditMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fourWire ? "4-wire " : "2-wire ") << c.seconds << " s");
    RpePage& page = c.fourWire ? static_cast<RpePage&>(*four_) : static_cast<RpePage&>(*two_);
    page.BeginAutoStepCreation();
    if (c.range) testing_support::Click(Button(page, c.range));
    // Mode 1 is the timed mode. The time is then entered through timer preset 1, which also
    // becomes the selected preset.
    page.SetMeasureMode(1);
    page.TimerEditor()->SetPresetValue(1, c.seconds);
    // The previous case ended on kAutoSelectStepPage, so the current page is put back here.
    // Otherwise the check that a refused step did not navigate would fail, and the check after
    // completion would prove nothing.
    CurrentPageId = c.fourWire ? kRpe4WirePage : kRpe2WirePage;
    testing_support::Click(Button(page, u"AUTOComplete"));
    if (c.refused) {
      EXPECT_TRUE(MessageShown.load());
      EXPECT_EQ(WarningOverlay()->MessageText()->Text(), u"Too long.");
      EXPECT_NE(CurrentPageId.load(), kAutoSelectStepPage);
      // Enter completes the same step.
      HideWarning();
      // Called directly, this skips the time check that the button makes, so a refused case also
      // ends on kAutoSelectStepPage and the expectation below holds for every case.
      page.CompleteAutoStep();
    }
    EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
    // Takes down any warning before the next case, whose refusal check reads the same overlay and
    // flag.
    HideWarning();
  }
}

TEST_F(RpeAutoStepsTest, LoadingForARunAppliesTheStepAndLocksTheTabs) {
  // Assigning {} returns every member to the struct's own default, so the step consists of just
  // the members set below. Their values differ from one another (45 s, timer preset 2, limit 0.7,
  // limit preset 3), so a member read into the wrong control shows up as a mismatch.
  steps4_.stored = {};
  steps4_.stored.mode = 1;
  steps4_.stored.testTime = 45;
  steps4_.stored.timerPreset = 2;
  steps4_.stored.limitType = kStandardLimit;
  steps4_.stored.limit = 0.7f;
  steps4_.stored.limitPreset = 3;
  AutoRunMode = true;
  four_->LoadAutoStep(Step(kRpe4WirePage), false);
  EXPECT_EQ(Label(*four_), u"AUTO RUN");
  EXPECT_FALSE(Visible(*four_, u"AUTOComplete"));
  EXPECT_TRUE(Visible(*four_, u"MeasurementAUTOLabel"));
  // A run must not let the operator alter the step, so the tabs are disabled and TabsReenable
  // stays false.
  EXPECT_FALSE(Button(*four_, u"RPEMode")->IsEnabled());
  EXPECT_FALSE(four_->TabsReenable.load());
  EXPECT_EQ(four_->GetMeasureMode(), 1);
  EXPECT_EQ(four_->GetTimerValue(), 45);
  EXPECT_EQ(four_->GetTimerButton(), 2);
  EXPECT_FLOAT_EQ(four_->LimitControl()->GetValue(), 0.7f);
  EXPECT_EQ(four_->LimitControl()->GetSelectedPreset(), 3);
  EXPECT_EQ(Stored(6), 0) << "a step changes no stored setting";
  EXPECT_EQ(Sounds().front(), "click");

  // The run ended, the page shown normally: its own settings come back.
  AutoRunMode = false;
  // The reload flag makes ShowPage load the page's own settings again. The mode drops from the
  // step's 1 back to 0, and the flag is consumed. AutoRunMode has to be cleared first, since this
  // stands for a normal showing.
  PageReloadFlags[kRpe4WirePage] = 1;
  ShowPage(kRpe4WirePage);
  EXPECT_EQ(four_->GetMeasureMode(), 0);
  EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 0);
}

TEST_F(RpeAutoStepsTest, LoadingForEditingEnablesTheTabsAndCompleteRewritesTheStep) {
  // The step begins as a standard-limit step with limit 2.5 and preset 1. After the change to SET
  // L neither value may survive in the written step.
  steps4_.stored = {};
  steps4_.stored.mode = 0;
  steps4_.stored.limitType = kStandardLimit;
  steps4_.stored.limit = 2.5f;
  steps4_.stored.limitPreset = 1;
  AutoEditMode = true;
  four_->LoadAutoStep(Step(kRpe4WirePage), true);
  EXPECT_EQ(Label(*four_), u"EDIT STEP");
  EXPECT_TRUE(Visible(*four_, u"AUTOComplete"));
  EXPECT_EQ(Button(*four_, u"AUTOComplete")->Content(), u"COMPLETE");
  EXPECT_TRUE(Button(*four_, u"RPEMode")->IsEnabled());
  EXPECT_FALSE(four_->ReturnToStepList.load());

  // The operator chooses SET L: only the SET L members are written.
  testing_support::Click(Button(*four_, u"RPELimit"));
  // The limit tab is opened first, and then SET L is chosen on it.
  testing_support::Click(Button(*four_, u"EN60204SETL"));
  // Loading and the two clicks have left sounds and perhaps frames behind; they are dropped so
  // that the exact comparisons below cover the completion alone.
  Sounds();
  board_.Sent();
  four_->CompleteAutoStep();
  ASSERT_EQ(steps4_.written.size(), 1u);
  const Rpe4WireStepParams& w = steps4_.written[0];
  EXPECT_EQ(w.mode, 0);
  EXPECT_EQ(w.limitType, kSetL);
  // Mode 0 has no test time and SET L has no limit of its own, so these members are written as
  // absent. The loaded 2.5 and preset 1 become kAbsentStepFloat and kAbsentStepInt.
  EXPECT_EQ(w.testTime, kAbsentStepInt);
  EXPECT_EQ(w.limitPreset, kAbsentStepInt);
  EXPECT_FLOAT_EQ(w.limit, kAbsentStepFloat);
  // Length and material were not set in the loaded step; what is written is what the page's
  // controls hold at completion.
  EXPECT_FLOAT_EQ(w.length, four_->LengthControl()->GetValue());
  EXPECT_EQ(w.material, four_->GetMaterial());
  EXPECT_EQ(steps4_.reloads, 1);
  // An edited step leads back to the menu, unlike a created one, which leads to the step
  // selection.
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_EQ(board_.Sent(), std::vector<std::string>{kFourWireStop});
  EXPECT_FALSE(Visible(*four_, u"AUTOComplete"));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_EQ(four_->EditedStep(), nullptr) << "the edited step is released";
}

TEST_F(RpeAutoStepsTest, CompletingOutsideTheModesOrDuringARunStepRefuses) {
  // Neither mode flag is set here, as SetUp left them. The page refuses and stays current, yet the
  // stop frame is still sent, so stopping does not depend on the refusal.
  CurrentPageId = kRpe2WirePage;
  two_->CompleteAutoStep();
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage);
  EXPECT_EQ(board_.Sent(), std::vector<std::string>{kTwoWireStop});

  AutoRunMode = true;
  // In run mode the refusal hangs on this flag alone: the same call is refused while it is true
  // and goes on to the menu once it is false.
  instrument::Run().MeasurementRunning = true;
  two_->CompleteAutoStep();
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage);
  instrument::Run().MeasurementRunning = false;
  two_->CompleteAutoStep();
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(steps2_.written.empty()) << "a run writes no step";
}

// Four-wire SET Z: the stored fuse type is the Z-line control's preset; slots
// 4-6 hold fixed values, so the stored Z line applies only to B, C, D and K.
TEST_F(RpeAutoStepsTest, FourWireSetZTakesTheFuseTypeAsTheZLinePreset) {
  AutoRunMode = true;
  const Ref<SetLimit> zline = four_->ZLineControl();
  ASSERT_TRUE(zline);
  // Covers all seven fuse slots. Slots 0 to 3 are B, C, D and K, which take the stored Z line; 4
  // to 6 have fixed values.
  for (int fuse = 0; fuse <= 6; ++fuse) {
    SCOPED_TRACE(fuse);
    // Gives each pass its own value, 0.11 for fuse 0, 0.44 for fuse 3 and 0.77 for fuse 6, so a
    // value left over from the previous pass cannot satisfy the check.
    const float stored = 0.11f * static_cast<float>(fuse + 1);
    steps4_.stored = {};
    steps4_.stored.mode = 0;
    steps4_.stored.limitType = kSetZ;
    steps4_.stored.limit = stored;
    steps4_.stored.fuseType = fuse;
    steps4_.stored.ratedCurrent = 16.0f;
    steps4_.stored.ratedPreset = 1;
    steps4_.stored.section = 2.5f;
    steps4_.stored.sectionPreset = 0;
    four_->LoadAutoStep(Step(kRpe4WirePage), false);
    EXPECT_EQ(four_->GetLimitType(), kSetZ);
    EXPECT_EQ(four_->GetFuseType(), fuse);
    // Under SET Z the step's `limit` member carries the Z line, not the limit. It lands in zline,
    // and the limit control shows what ComputeFuseLimit derives from it.
    if (fuse < 4) {
      EXPECT_FLOAT_EQ(zline->GetValue(), stored);
      EXPECT_EQ(zline->GetSelectedPreset(), fuse);
      EXPECT_FLOAT_EQ(four_->LimitControl()->GetValue(), four_->ComputeFuseLimit());
    } else {
      EXPECT_NE(zline->GetValue(), stored) << "slots 4-6 keep their own value";
    }
    // Each fuse type has its own nominal-current control, so the rated current must arrive in the
    // one that belongs to the loaded fuse.
    EXPECT_FLOAT_EQ(four_->NominalControl(fuse)->GetValue(), 16.0f);
    EXPECT_FLOAT_EQ(four_->AreaControl()->GetValue(), 2.5f);
    // The page hands the step back as its writer stores it: no Z-line preset.
    const Rpe4WireStepParams p = four_->StepParams();
    EXPECT_EQ(p.fuseType, fuse);
    EXPECT_EQ(p.limitPreset, kAbsentStepInt);
    EXPECT_FLOAT_EQ(p.ratedCurrent, 16.0f);
  }
}

TEST_F(RpeAutoStepsTest, FourWireStandardStepLeavesLengthAndSectionAlone) {
  // Gives both controls recognisable values before loading. A standard-limit step has no length or
  // section, so 12 and 4 must still be there afterwards, while the limit changes to 1.5.
  four_->LengthControl()->SetPresetValue(1, 12.0f);
  four_->AreaControl()->SetPresetValue(2, 4.0f);
  steps4_.stored = {};
  steps4_.stored.mode = 0;
  steps4_.stored.limitType = kStandardLimit;
  steps4_.stored.limit = 1.5f;
  steps4_.stored.limitPreset = 2;
  AutoRunMode = true;
  four_->LoadAutoStep(Step(kRpe4WirePage), false);
  EXPECT_FLOAT_EQ(four_->LengthControl()->GetValue(), 12.0f);
  EXPECT_FLOAT_EQ(four_->AreaControl()->GetValue(), 4.0f);
  EXPECT_FLOAT_EQ(four_->LimitControl()->GetValue(), 1.5f);
}

// The 2-wire timed SET Z step: one stored place holds the timer preset and
// the fuse type, and loading takes it for both.
TEST_F(RpeAutoStepsTest, TwoWireTimedSetZStepSharesTheFuseTypeWithTheTimerPreset) {
  // The 2-wire page reads its struct through the global hooks, so its own recorder replaces the
  // 4-wire one from SetUp.
  SetAutoStepHooks(steps2_.Hooks());
  AutoRunMode = true;
  const Ref<UISetTimer> timer = two_->TimerEditor();
  // 5 is a fuse type but lies above the last timer preset, 3; 2 is valid as both. The two values
  // therefore show what the shared place does in either case.
  for (int fuse : {5, 2}) {
    SCOPED_TRACE(fuse);
    // Puts the timer at preset 0 with 3 s on each pass. With fuse 5 the step's 120 s finds no
    // preset and the timer keeps 3 s; with fuse 2, button 2 is selected and holds 120 s.
    timer->SetPresetValue(0, 3);
    const int before = timer->GetSelectedButton();
    steps2_.stored = {};
    steps2_.stored.testCurrent = 1;
    steps2_.stored.mode = 1;
    steps2_.stored.testTime = 120;
    // Both members get the same number because one stored place serves for the two. The checks
    // look at the timer editor rather than the mode, since this range under SET Z runs manual.
    steps2_.stored.timerPreset = fuse;
    steps2_.stored.limitType = kSetZ;
    steps2_.stored.limit = 0.5f;
    steps2_.stored.limitPreset = 0;
    steps2_.stored.fuseType = fuse;
    steps2_.stored.ratedCurrent = 10.0f;
    steps2_.stored.ratedPreset = 0;
    steps2_.stored.section = 1.5f;
    steps2_.stored.sectionPreset = 0;
    two_->LoadAutoStep(Step(kRpe2WirePage), false);
    EXPECT_EQ(two_->GetFuseType(), fuse);
    EXPECT_EQ(two_->GetLimitType(), kSetZ);
    EXPECT_EQ(two_->GetCurrentRange(), 1);
    if (fuse > 3) {
      EXPECT_EQ(timer->GetSelectedButton(), before) << "no timer preset above 3";
      EXPECT_EQ(timer->GetSeconds(), 3);
    } else {
      EXPECT_EQ(timer->GetSelectedButton(), fuse);
      EXPECT_EQ(timer->GetSeconds(), 120);
    }
  }
}

// A timed 3 s step on the first timer preset runs timed, except at 25 A
// under SET Z or SET L, where the page offers no timed run: that step runs
// manual (and so on the 300 s time-out of a manual 25 A run).
TEST_F(RpeAutoStepsTest, TwoWireTimedStepRunsManualOnlyAtTwentyFiveAmpsUnderSetZOrSetL) {
  SetAutoStepHooks(steps2_.Hooks());
  // `mode` is the mode expected after loading; the stored step asks for the timed mode 1 in every
  // case. Range 1 is 25 A, and only its SET Z and SET L rows fall back to 0.
  struct Case {
    int range;
    int limitType;
    int mode;
    bool timerOffered;
  } cases[] = {{1, kSetZ, 0, false},         {1, kSetL, 0, false}, {1, kStandardLimit, 1, true},
               {0, kSetZ, 1, true},          {0, kSetL, 1, true},  {0, kStandardLimit, 1, true}};
  AutoRunMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE("range " + std::to_string(c.range) + ", limit type " + std::to_string(c.limitType));
    steps2_.stored = {};
    steps2_.stored.testCurrent = c.range;
    steps2_.stored.mode = 1;
    steps2_.stored.testTime = 3;
    steps2_.stored.timerPreset = 0;
    steps2_.stored.limitType = c.limitType;
    steps2_.stored.limit = 0.5f;
    steps2_.stored.limitPreset = 0;
    steps2_.stored.section = 1.5f;
    steps2_.stored.sectionPreset = 0;
    steps2_.stored.length = 10.0f;
    steps2_.stored.lengthPreset = 0;
    steps2_.stored.material = 0;
    if (c.limitType == kSetZ) {
      steps2_.stored.fuseType = 0;  // B: the slot it shares with the timer preset holds 0 either way
      steps2_.stored.ratedCurrent = 16.0f;
      steps2_.stored.ratedPreset = 0;
    }
    two_->LoadAutoStep(Step(kRpe2WirePage), false);
    EXPECT_EQ(two_->GetCurrentRange(), c.range);
    EXPECT_EQ(two_->GetMeasureMode(), c.mode);
    EXPECT_EQ(two_->TimerButton()->IsEnabled(), c.timerOffered);
    // The time and preset are compared only where the step runs timed; a step turned manual makes
    // no promise here about its timer.
    if (c.mode == 1) {
      EXPECT_EQ(two_->GetTimerValue(), 3);
      EXPECT_EQ(two_->GetTimerButton(), 0);
    }
  }
}

TEST_F(RpeAutoStepsTest, TwoWireStandardStepTakesTheRangeLimitAndConfiguresTheResultBoxOnce) {
  SetAutoStepHooks(steps2_.Hooks());
  struct Case {
    int range;
    float limit;
    float boxMax;
  } cases[] = {{0, 40.0f, 200.0f}, {1, 0.9f, 19.99f}};
  AutoRunMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    steps2_.stored = {};
    steps2_.stored.testCurrent = c.range;
    steps2_.stored.mode = 0;
    steps2_.stored.limitType = kStandardLimit;
    steps2_.stored.limit = c.limit;
    steps2_.stored.limitPreset = 1;
    AutoResultRow row = NewRow();
    // The first drawing loads the step and sets up the result box. Its range count is the baseline
    // that three more drawings and a full load must leave unchanged.
    two_->BuildAutoResultTexts(*Step(kRpe2WirePage), row);
    const int ranges = two_->Box()->RangeCount();
    for (int i = 0; i < 3; ++i) two_->BuildAutoResultTexts(*Step(kRpe2WirePage), row);
    two_->LoadAutoStep(Step(kRpe2WirePage), false);
    EXPECT_EQ(two_->Box()->RangeCount(), ranges) << "drawing again appends no range";
    // Checks the baseline itself, because an unchanged count alone would also hold if the first
    // drawing had set up the wrong number of ranges.
    EXPECT_EQ(ranges, 2);
    EXPECT_EQ(two_->GetCurrentRange(), c.range);
    EXPECT_FLOAT_EQ(two_->LimitControl()->GetValue(), c.limit);
    EXPECT_EQ(two_->LimitControl()->GetSelectedPreset(), 1);
    // Reading the step back from the page shows that range, limit and preset survive the round
    // trip, for example range 1 with limit 0.9.
    const Rpe2WireStepParams p = two_->StepParams();
    EXPECT_EQ(p.testCurrent, c.range);
    EXPECT_FLOAT_EQ(p.limit, c.limit);
    EXPECT_EQ(p.limitPreset, 1);
  }
}

TEST_F(RpeAutoStepsTest, StepRowsSummariseTheTabsWithTheirSeparators) {
  // Both pages draw rows in this test, so each needs its own struct served by its own recorder.
  SetAutoStepHooks(BothHooks());
  AutoRunMode = true;
  // The two limit types give the two shapes of a row: a standard limit lists the tabs only, while
  // SET L adds the parameter text at the end.
  for (int type : {kStandardLimit, kSetL}) {
    SCOPED_TRACE(type);
    steps4_.stored = {};
    steps4_.stored.mode = 0;
    steps4_.stored.limitType = type;
    steps4_.stored.limit = 1.0f;
    steps4_.stored.limitPreset = 0;
    steps4_.stored.length = 20.0f;
    steps4_.stored.lengthPreset = 0;
    steps4_.stored.section = 2.5f;
    steps4_.stored.sectionPreset = 0;
    steps4_.stored.material = 0;
    steps2_.stored = {};
    steps2_.stored.testCurrent = 1;
    steps2_.stored.mode = 0;
    steps2_.stored.limitType = type;
    steps2_.stored.limit = 1.0f;
    steps2_.stored.limitPreset = 0;
    steps2_.stored.length = 20.0f;
    steps2_.stored.lengthPreset = 0;
    steps2_.stored.section = 2.5f;
    steps2_.stored.sectionPreset = 0;
    steps2_.stored.material = 0;
    AutoResultRow row4 = NewRow(), row2 = NewRow();
    PageReloadFlags[kRpe2WirePage] = 0;
    PageReloadFlags[kRpe4WirePage] = 0;
    four_->BuildAutoResultTexts(*Step(kRpe4WirePage), row4);
    two_->BuildAutoResultTexts(*Step(kRpe2WirePage), row2);
    EXPECT_EQ(PageReloadFlags[kRpe2WirePage].load(), 1) << "drawing a row marks the page for reload";
    EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 1);
    // The expected strings are built from what the pages show after drawing, so the test fixes the
    // order and the ", " separators, not the wording of the tabs.
    const auto params4 = four_->FindName<platform::ui::TextBlock>(u"RpeParams")->Text();
    const auto params2 = two_->FindName<platform::ui::TextBlock>(u"RpeParams")->Text();
    const std::u16string mode4 = Tab(Button(*four_, u"RPEMode")), limit4 = Tab(Button(*four_, u"RPELimit"));
    const std::u16string current2 = Tab(Button(*two_, u"RPECurrent")), mode2 = Tab(Button(*two_, u"RPEMode")),
                         limit2 = Tab(Button(*two_, u"RPELimit"));
    if (type == kStandardLimit) {
      EXPECT_EQ(row4.parameterRuns[0]->Text(), mode4 + u", " + limit4);
      EXPECT_EQ(row2.parameterRuns[0]->Text(), current2 + u", " + mode2 + u", " + limit2);
    } else {
      // An empty parameter text would leave the expected row ending in a bare separator, so it is
      // ruled out first.
      EXPECT_FALSE(params4.empty());
      EXPECT_EQ(row4.parameterRuns[0]->Text(), mode4 + u", " + limit4 + u", " + params4);
      EXPECT_EQ(row2.parameterRuns[0]->Text(), current2 + u", " + mode2 + u", " + limit2 + u", " + params2);
    }
    // The whole summary goes into the first run; the others must be blanked.
    for (std::size_t i = 1; i < row4.parameterRuns.size(); ++i) EXPECT_EQ(row4.parameterRuns[i]->Text(), u"");
  }
}

TEST_F(RpeAutoStepsTest, StepRowResultFollowsTheVerdictAndIsBlankWhileEditing) {
  steps4_.stored = {};
  steps4_.stored.mode = 0;
  steps4_.stored.limitType = kStandardLimit;
  AutoResultRow row = NewRow();
  // The row arrives with a finished result whose state 0 means failed, so the page has to show
  // both the text and the notOk icon.
  row.hasResult = true;
  row.resultText = u"0.512 \u03A9";
  row.state = 0;
  AutoRunMode = true;
  four_->BuildAutoResultTexts(*Step(kRpe4WirePage), row);
  EXPECT_EQ(row.resultRuns[0]->Text(), u"0.512 \u03A9");
  EXPECT_TRUE(row.icons[2]->IsVisible()) << "a failed step shows its notOk image";
  // The same row is drawn again with its result still set. Blank text and hidden icons therefore
  // show that the page clears them in edit mode, not that they were never filled.
  AutoRunMode = false;
  AutoEditMode = true;
  four_->BuildAutoResultTexts(*Step(kRpe4WirePage), row);
  EXPECT_EQ(row.resultRuns[0]->Text(), u"");
  for (const auto& icon : row.icons) EXPECT_FALSE(icon->IsVisible());
  EXPECT_FALSE(Visible(*four_, u"AUTOComplete")) << "a row leaves COMPLETE alone";
}

// Enter on an external keyboard while a test is built reaches the page's
// CompleteAutoStep through the page table, past COMPLETE's 300 s check.
TEST_F(RpeAutoStepsTest, EnterCompletesALongTimedStepThroughThePageRow) {
  EXPECT_TRUE(testing_support::BringsStepOperations<Rpe2WireUI>()) << "page 1 brings its step operations";
  EXPECT_TRUE(testing_support::BringsStepOperations<Rpe4WireUI>()) << "page 2 brings its step operations";
  AutoEditMode = true;
  four_->BeginAutoStepCreation();
  four_->SetMeasureMode(1);
  // One second above what the COMPLETE button accepts on this page, so reaching the step selection
  // without a message shows that the key bypasses that check.
  four_->TimerEditor()->SetPresetValue(1, 301);
  // The key handler is given no page, so the current page id must name the one that is to receive
  // the key.
  CurrentPageId = kRpe4WirePage;
  DispatchKeyboardKey(90, false);
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  EXPECT_FALSE(MessageShown.load());
  // Confirms that the page table holds the same object as four_; otherwise the parameters read
  // through the table would say nothing about the page set up here.
  ASSERT_EQ(GetShellPage(kRpe4WirePage), four_);
  const std::optional<AutoStepParams> params = PageAs<MeasurementPage>(kRpe4WirePage)->CurrentStepParams();
  // The optional is tested before Find, and Find before Get below, so the test stops here if the
  // step is absent or of another type.
  ASSERT_TRUE(params && params->Find<Rpe4WireStepParams>() != nullptr);
  EXPECT_EQ(params->Get<Rpe4WireStepParams>().testTime, 301);
}

}  // namespace
}  // namespace continuity
