// The AUTO step recipes a measurement page runs with its COMPLETE button and
// label: what each AUTO mode does on COMPLETE and on EXIT, in which order
// the page's own parts are asked, and the step-result row.
#include "shell/auto_step_page.h"

#include "instrument/run_control.h"
#include "shell/auto_steps.h"
#include "store/program_state.h"
#include "tests/shell/nav_fixture.h"
#include "measure/power/power_function.h"

namespace nav_test {
namespace {

// Fixture for the recipes that COMPLETE, EXIT and a loaded step run on a measurement page. The
// page's own parts are replaced by callbacks that append a word to parts_, so a test can compare
// which parts were asked and in which order.
class AutoStepPageTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    for (PageId id : {kPowerPage, kAutoSelectStepPage, kAutoMenuPage}) {
      AddPage(id);
      RecordRules(id);
    }
    AutoStepHooks hooks;
    // Reloading the step list is the one hook these recipes need here. It writes into the same
    // parts_ as the page callbacks, which lets its place among them be checked.
    hooks.loadSteps = [this] { parts_.push_back("reload"); };
    SetAutoStepHooks(hooks);
    ShowPage(kPowerPage);
    log_->Clear();
    // Reading the sounds also empties their record, so this call discards what the set-up played.
    Sounds();
  }
  // The modes and the running flag are program-wide and would leak into the next test. The hook
  // holds this fixture's address, so it is removed before the fixture goes.
  void TearDown() override {
    instrument::Run().MeasurementRunning = false;
    AutoRunMode = false;
    AutoEditMode = false;
    SetAutoStepHooks({});
    NavTest::TearDown();
  }

  // Builds a new page description on each call, but around the same button, label and parts_. The
  // third member enables the page again and the fourth stops its measurement; the recipes differ
  // mainly in the order they call these two.
  AutoStepPage Page() {
    return {complete_, label_, [this] { parts_.push_back("enable"); }, [this] { parts_.push_back("stop"); }};
  }
  void ShowBoth() {
    complete_->SetVisibility(Visibility::Visible);
    label_->SetVisibility(Visibility::Visible);
  }

  Ref<platform::ui::Button> complete_ = std::make_shared<platform::ui::Button>();
  Ref<platform::ui::TextBlock> label_ = std::make_shared<platform::ui::TextBlock>();
  std::vector<std::string> parts_;
};

// Covers COMPLETE in each mode. Both modes stop the page, enable it and collapse the button and
// label, while the page shown next depends on the mode, the running measurement and the kind of
// step.
TEST_F(AutoStepPageTest, CompleteByModeAndStep) {
  struct Case {
    const char* name;
    bool run, edit, measuring, newStep, keepsStep;
    PageId shown;
    std::vector<std::string> parts;
    std::vector<std::string> sounds;
    bool collapsed;
  };
  // Take "edit, kept step": the page is stopped and enabled, then the step is stored, and only
  // then is the list reloaded, so the reload sees the stored values. In "run, measuring" the page
  // stays and the refusal sound plays, although the parts are still asked. With neither mode on,
  // the measurement is stopped and nothing else changes.
  const Case cases[] = {
      {"run, idle", true, false, false, false, true, kAutoMenuPage, {"stop", "enable"}, {"click"}, true},
      {"run, measuring", true, false, true, false, true, kPowerPage, {"stop", "enable"}, {"disabled"}, true},
      {"edit, new step", false, true, false, true, true, kAutoSelectStepPage, {"stop", "enable"}, {"click"}, true},
      {"edit, kept step", false, true, false, false, true, kAutoMenuPage, {"stop", "enable", "store", "reload"}, {"click"}, true},
      {"edit, no kept step", false, true, false, false, false, kAutoMenuPage, {"stop", "enable"}, {"click"}, true},
      {"neither mode", false, false, false, false, true, kPowerPage, {"stop"}, {"disabled"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPage(kPowerPage);
    ShowBoth();
    parts_.clear();
    Sounds();
    AutoRunMode = c.run;
    AutoEditMode = c.edit;
    instrument::Run().MeasurementRunning = c.measuring;
    std::function<void()> store;
    // Without a kept step the function stays empty, and calling an empty std::function throws, so
    // the recipe has to test it first. The run cases do pass a store function, and their expected
    // parts show that it is not called.
    if (c.keepsStep) store = [this] { parts_.push_back("store"); };
    FinishAutoStep(Page(), c.newStep, store);
    EXPECT_EQ(CurrentPageId.load(), c.shown);
    EXPECT_EQ(parts_, c.parts);
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(complete_->IsVisible(), !c.collapsed);
    EXPECT_EQ(label_->IsVisible(), !c.collapsed);
  }
}

// EXIT differs from COMPLETE during a run: the page is enabled before it is stopped, and while a
// measurement is running it is not stopped here at all. Outside the AUTO modes the recipe returns
// false and touches nothing, which leaves EXIT to its caller.
TEST_F(AutoStepPageTest, ExitByMode) {
  struct Case {
    const char* name;
    bool run, edit, measuring, newStep;
    bool handled;
    PageId shown;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"run, idle", true, false, false, false, true, kAutoMenuPage, {"enable", "stop"}},
      {"run, measuring", true, false, true, false, true, kPowerPage, {"enable"}},
      {"edit, new step", false, true, false, true, true, kAutoSelectStepPage, {"stop", "enable"}},
      {"edit, stored step", false, true, false, false, true, kAutoMenuPage, {"stop", "enable"}},
      {"neither mode", false, false, false, false, false, kPowerPage, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPage(kPowerPage);
    ShowBoth();
    parts_.clear();
    AutoRunMode = c.run;
    AutoEditMode = c.edit;
    instrument::Run().MeasurementRunning = c.measuring;
    EXPECT_EQ(LeaveAutoModesOnExit(Page(), c.newStep), c.handled);
    EXPECT_EQ(CurrentPageId.load(), c.shown);
    EXPECT_EQ(parts_, c.parts);
    EXPECT_EQ(complete_->IsVisible(), !c.handled) << "COMPLETE collapses only in the AUTO modes";
    EXPECT_EQ(label_->IsVisible(), !c.handled);
  }
}

TEST_F(AutoStepPageTest, CreationSetsTheReloadFlagAndShowsBoth) {
  // The flag is cleared first, so the 1 read below can only come from the call.
  PageReloadFlags[kPowerPage] = 0;
  ShowAutoStepCreation(Page(), kPowerPage);
  EXPECT_EQ(PageReloadFlags[kPowerPage].load(), 1);
  EXPECT_TRUE(complete_->IsVisible());
  EXPECT_TRUE(label_->IsVisible());
  EXPECT_TRUE(parts_.empty()) << "creating a step stops and enables nothing";
}

// Two independent choices meet here. Whether the step is editable picks reset and enable or
// disable, while COMPLETE follows edit mode alone: an editable step in a run hides it, and a step
// only viewed while editing shows it.
TEST_F(AutoStepPageTest, LoadedStepByEditableAndMode) {
  struct Case {
    const char* name;
    bool editable, run, edit;
    bool completeShown;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"editable, editing", true, false, true, true, {"reset", "enable"}},
      {"run", false, true, false, false, {"disable"}},
      {"viewing while editing", false, false, true, true, {"disable"}},
      {"editable in a run", true, true, false, false, {"reset", "enable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts_.clear();
    // Both start collapsed, so a visible button or label proves that this call showed it.
    complete_->SetVisibility(Visibility::Collapsed);
    label_->SetVisibility(Visibility::Collapsed);
    AutoRunMode = c.run;
    AutoEditMode = c.edit;
    ShowLoadedAutoStep(
        Page(), c.editable, [this] { parts_.push_back("reset"); }, [this] { parts_.push_back("disable"); });
    EXPECT_EQ(complete_->IsVisible(), c.completeShown);
    EXPECT_TRUE(label_->IsVisible()) << "a loaded step always shows the label";
    EXPECT_EQ(parts_, c.parts);
  }
}

TEST_F(AutoStepPageTest, ResultRowShowsTheStateIconAndEmptiesWhileEditing) {
  AutoResultRow row;
  // The row only refers to its controls, so the test supplies one for each place before anything
  // is shown.
  for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
  row.hasResult = true;
  row.resultText = u"0.12";
  // State 0 to 3 show the third, fourth, first and second icon.
  for (const auto& [state, icon] : {std::pair{0, 2}, {1, 3}, {2, 0}, {3, 1}}) {
    row.state = state;
    // No state is negative, so -1 left in place means that the dressing callback was not called.
    int dressed = -1;
    ShowAutoRowResult(row, [&](int s) { dressed = s; });
    EXPECT_EQ(dressed, state);
    // Exactly one icon may show. State 0, for example, shows icon 2 and must hide the other three,
    // including any left from the state before.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row.icons[i]->IsVisible(), i == icon) << "state " << state << " icon " << i;
    EXPECT_EQ(row.resultRuns[0]->Text(), u"0.12");
  }
  // State 4 lies past the four states that have an icon. The row still shows an icon from state 3
  // at this point, so the call also has to hide that one.
  row.state = 4;
  int dressed = -1;
  ShowAutoRowResult(row, [&](int s) { dressed = s; });
  EXPECT_EQ(dressed, -1) << "state 4 dresses nothing";
  for (const auto& icon : row.icons) EXPECT_FALSE(icon->IsVisible());

  // The row still has its result and a valid state; edit mode alone empties the text and skips the
  // dressing.
  AutoEditMode = true;
  row.state = 1;
  ShowAutoRowResult(row, [&](int s) { dressed = s; });
  EXPECT_EQ(row.resultRuns[0]->Text(), u"");
  EXPECT_EQ(dressed, -1) << "while a test is built the row shows no result";

  // The whole parameter text goes into the first run and the remaining runs are emptied, so no
  // older text stays beside it.
  SetAutoRowParameters(row, u"I:30 mA");
  EXPECT_EQ(row.parameterRuns[0]->Text(), u"I:30 mA");
  for (std::size_t i = 1; i < row.parameterRuns.size(); ++i) EXPECT_EQ(row.parameterRuns[i]->Text(), u"");
}

}  // namespace
}  // namespace nav_test
