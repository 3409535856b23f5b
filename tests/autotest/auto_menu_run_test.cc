// Running an auto test from the AUTO menu, on a real database, the page's
// real XAML and the virtual clock: entering and starting a run, the counting
// rule, the step's page and its save, the stored results in the step list,
// and the questions of the run (repeat, end, delete, new, comment).
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "autotest/auto_navigation.h"
#include "autotest/create_name.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_pages.h"
#include "measure/power/power_page.h"
#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "store/auto_test_link.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"
#include "tests/autotest/auto_menu_fixture.h"
#include "tests/support/store_support.h"
#include "tests/support/watched_page.h"
#include "measure/visual/visual_function.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/power/power_function.h"
#include "measure/supply/phase_function.h"

namespace autotest_test {
namespace {

using Strings = std::vector<std::string>;
using testing_support::Rows;

// The texts the run shows, in a language file of their own.
const testing_support::LanguageTexts kRunTexts = {
    {1, "RPE 2-WIRE"}, {2, "RPE 4-WIRE"}, {3, "RISO"},        {9, "POWER"},        {39, "NEW"},
    {40, "DELETE"},    {335, "NO STEPS"}, {352, "NO TESTS"},  {353, "RUNNING"},    {355, "RUN TESTS"},
    {356, "RUNS"},     {357, "CONTINUE"}, {361, "ALL DONE"},  {370, "MAX %d RUNS"}, {381, "SAVING"},
    {385, "ENTER"},    {390, "END?"},     {391, "DELETE RUN"}, {394, "NO MEASUREMENT"}, {403, "RESTART?"},
    {410, "ALMOST FULL"}, {411, "FULL"},  {318, "YES"},       {319, "NO"},         {284, "WARNING"},
};

// A page that records what the run asks of it: the page class Base with the
// members the run calls turned into notes, and the page's own part of a
// switch left out.
template <class Base>
class RunRecorder : public Base {
 public:
  // Receives one line of text for each recorded call. PlaceRecorder sets it before the page enters
  // the page table; a call while it is empty would throw std::bad_function_call, so a recorder
  // built by hand has to set it too.
  std::function<void(const std::string&)> note;
  PageId id = kBootScreenPage;
  // The answer to the run's question whether there is something to save. The save tests switch it
  // to tell both paths apart: with false the run shows no notice and asks for no stop.
  bool hasValue = true;

  // Writes the slot number rather than the page ID, so the 4-wire page gives "shown 2".
  // LoadAutoStep writes the step's type the same way, which makes the two notes comparable.
  void OnPageShowing() override { note("shown " + std::to_string(PageSlot(id))); }
  bool HasResultToSave() override { return hasValue; }
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override {
    note("load " + std::to_string(step->Id()) + " type " + std::to_string(PageSlot(step->Type())) +
         (editable ? " editable" : " run"));
  }
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override {
    // A null customer is written as 0, so it can't be mistaken for the built-in customer, whose ID
    // is -1.
    note("save customer " + std::to_string(customer ? customer->GetId() : 0));
    return 1;
  }
  void StopPageMeasurement() override { note("stop"); }
  // A plain member behind PageTraits, so a test can change one trait of a page already in its
  // slot, as the insulation case does with the stop delay.
  ShellPage::Traits traits;
  ShellPage::Traits PageTraits() const override { return traits; }
  void OnAutoStepSaved() override { note("stepSaved"); }
  void OnBoardIntermediate(instrument::BoardMessage& m) override { note("code " + std::to_string(m.GetCode())); }

  // The overrides from here on leave no note. The tests compare whole note lists, so a note added
  // to one of these would break the expected lists wherever the run makes that call.
  void OnPageLeft() override {}
  void OnPageEntered() override {}
  void ReloadParameters() override {}
  void OnPageEnteredAfterReload() override {}
  void OnPageShown() override {}
  void OnPageReturned() override {}
  void OnDateTimeTimer() override {}
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override {}
  void OnBoardResult(instrument::BoardMessage) override {}
  bool OnExitKeyPressed() override { return false; }
  void OnSelectMeasurementTab() override {}
  void ResetResultDisplay() override {}
  void EnableAfterAutoStep() override {}
};

// A function page that measures nothing, under the recorders that stand in
// for a function's page.
class BareFunctionPage : public MeasurementPage {
 public:
  bool StartRun() override { return false; }
  bool StopRun() override { return false; }
  void OnRunMessage(instrument::BoardMessage&) override {}
  void OnRunEnded() override {}
};

// Fixture of the run tests. The helpers write runs and step measurements straight into the tables,
// as a save would leave them, and the tests then drive the menu and read the tables back.
// Recording pages stand in the slots where a test has to see which calls reach a page, in which
// order and, with a clock set, at what time.
class AutoRunTest : public AutoMenuTest {
 protected:
  void SetUp() override {
    AutoMenuTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so it has to be looked up
    // here before root_ and the host are used.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, kRunTexts, "RUN.db"));
    box_ = std::dynamic_pointer_cast<YesNoMeassageBox>(AddPage(kYesNoMessagePage, u"YesNoMeassageBox"));
    ASSERT_TRUE(box_);
    // Both modes are globals that outlive a test. They are set here, before any PrepareShow,
    // because the menu is to come up as the run's list and not as the editor's.
    AutoRunMode = true;
    AutoEditMode = false;
  }

  // The run mode's test list, then ENTER on the selected test.
  void Enter() {
    // An ASSERT in this helper ends the helper and not the test, which then goes on with a
    // recorded failure.
    ASSERT_TRUE(menu_->PrepareShow());
    ASSERT_TRUE(Click(menu_->Elements().enterAutoTest));
  }

  // A run of test 1 stored as the name page stores one; its own Measurement_ID.
  static int StoreRun(const std::u16string& name, int testId = 1, int steps = 3) {
    // LoadAutoCustomer hands out a raw pointer, and the shared_ptr takes it over. `steps` is
    // stored as given and needn't match the test's real step count; one test relies on that.
    AUTOTESTResults run(name, u"ALPHA", std::shared_ptr<Customer>(LoadAutoCustomer()), testId, steps, 0, 0, 0);
    run.Save();
    return run.GetMeasurementId();
  }
  static int InstanceOf(int measurementId) {
    // A run has two numbers: the Measurement_ID of its own type 49 row in Measurement, and the ID
    // of its AUTOTESTResults row. Step measurements and RunningInstanceId use the second, StoreRun
    // returns the first, and this leads from one to the other.
    return SelectInt("SELECT ID FROM AUTOTESTResults WHERE Measurement_ID = " + std::to_string(measurementId));
  }
  // A step measurement of the run as a linked save leaves it.
  static int StoreStep(int instance, int stepId, int verdict, int type = 1) {
    // AUTO_TEST_ID is fixed at 1, so the helper suits steps of test 1. An instance of -1 stands
    // for a measurement outside any run. The bound values follow the column list, type first, and
    // not the order of the parameters. Callers use the return value as the new Measurement_ID.
    return ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
        "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, MEAS_PASSED) VALUES (-1, ?, -1, 1, ?, ?, ?)",
        {type, instance, stepId, verdict});
  }
  static int StepId(int slot) {
    // `slot` counts from 0, so StepId(0) is the step shown as "01". The offset runs over the rows
    // still present: once a step row is deleted, the later ones move up by one slot.
    return SelectInt("SELECT ID FROM AUTOStep WHERE AUTO_TEST_ID = 1 ORDER BY ID LIMIT 1 OFFSET " +
                     std::to_string(slot));
  }
  static std::string Counts(int instance) {
    // The order is all, current, passed, failed: "3|1|1|0" is a run of three steps standing at
    // index 1 with one pass. A run that no longer exists gives "none".
    const auto rows = Rows("SELECT ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM FROM AUTOTESTResults "
                           "WHERE ID = " + std::to_string(instance));
    return rows.empty() ? "none" : rows[0];
  }
  // The stand-in `page` in slot id, recording what the run asks of it.
  template <class Base>
  void PlaceRecorder(PageId id, const Ref<RunRecorder<Base>>& page, bool hasValue = true) {
    ASSERT_TRUE(page);
    // Everything a call may read is set before SetPage makes the page reachable. The page starts
    // collapsed, so that becoming visible is the work of the page switch.
    page->id = id;
    page->hasValue = hasValue;
    // The callback holds the fixture itself, so the page may be called only while the fixture
    // lives.
    page->note = [this](const std::string& what) { Note(what); };
    page->SetVisibility(Visibility::Collapsed);
    hostGrid_->AddChild(page);
    SetPage(id, page);
  }
  // A recording page of its own in the slot.
  void StandIn(PageId id, bool hasValue = true) {
    // Built without XAML, so FindName has nothing to find in it. Tests that need a page's elements
    // or its record loader place a recorder over the real page class instead.
    PlaceRecorder(id, std::make_shared<RunRecorder<BareFunctionPage>>(), hasValue);
  }
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(notesMutex_);
    // With a clock set the note starts with the milliseconds since t0_, so a save at t0_ + 520
    // reads "520 save customer -1". Without one the text stands alone, which suits tests of order
    // only.
    notes_.push_back(clock_ ? std::to_string(clock_->Now() - t0_) + " " + what : what);
  }
  Strings Notes() {
    std::lock_guard<std::mutex> lock(notesMutex_);
    // Reading also empties the list. Tests call this once before the step under test to drop the
    // notes of their setup.
    return std::exchange(notes_, {});
  }
  bool BoxShows(const std::string& text) const {
    return box_->IsVisible() && Utf8(box_->MessageText()->Text()) == text;
  }
  bool WarningShows(const std::string& text) const {
    if (!warning_->IsVisible()) return false;
    // The overlay has one text block for messages with an OK button and one for those without.
    // Either may be the one in use, so a match in one of them is enough.
    for (const auto& block : {warning_->MessageText(), warning_->MessageTextWithOk()}) {
      if (block && Utf8(block->Text()) == text) return true;
    }
    return false;
  }

  Ref<YesNoMeassageBox> box_;
  // Points to a clock that is local to the test body and isn't owned here. It stays null in tests
  // that compare notes without times.
  platform::VirtualClock* clock_ = nullptr;
  std::uint64_t t0_ = 0;
  // Guards notes_, so that a page called from another thread can write its note while the test
  // reads.
  std::mutex notesMutex_;
  Strings notes_;
};

// ---- Entering and starting -----------------------------------------------------------

TEST_F(AutoRunTest, EnterCreatesARunForTheBuiltInCustomerAndOpensItsSteps) {
  AddTest(1, "ALPHA", 3);
  Enter();

  // The run gets a Measurement row of its own, of type 49, beside its AUTOTESTResults row.
  // Customer -1 is the built-in one, and AUTO_TEST_SAVED is 0 while the run is open.
  EXPECT_EQ(Rows("SELECT Measurement_Type, Customer_ID, Measurement_Counter, AUTO_TEST_ID, AUTO_TEST_SAVED FROM "
                 "Measurement"),
            Strings{"49|-1|-1|1|0"});
  // The first field is empty because a run started by ENTER has no name yet. The final 1 is
  // LAST_EDIT, the mark of the run in hand.
  EXPECT_EQ(Rows("SELECT NAME, NAME_AUTO_TEST, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, "
                 "LAST_EDIT FROM AUTOTESTResults"),
            Strings{"|ALPHA|3|0|0|0|1"});
  const int instance = SelectInt("SELECT ID FROM AUTOTESTResults");
  EXPECT_EQ(SelectInt("SELECT AUTO_TEST_ID_INSTANCE FROM Measurement"), instance);
  EXPECT_EQ(menu_->RunningInstanceId(), instance);
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
  EXPECT_EQ(Header(), "RUNNING: ALPHA");
  EXPECT_EQ(StepIndexes(), (Strings{"01", "02", "03"}));
  EXPECT_EQ(Description(), "1 / 3 ");
  EXPECT_EQ(menu_->GetCurrentStepId(), StepId(0));
}

TEST_F(AutoRunTest, EnterResumesTheLastOpenRunByNameAndItsCurrentStep) {
  AddTest(1, "ALPHA", 5);
  const int first = StoreRun(u"001 ALPHA");
  const int second = StoreRun(u"002 ALPHA");
  // CURR_STEP_NUM counts from 0, so 3 means the fourth step. The mark is put on the other run on
  // purpose: if ENTER went by LAST_EDIT instead of by name, it would resume 001 here.
  ExecNarrowSql("UPDATE AUTOTESTResults SET CURR_STEP_NUM = 3 WHERE Measurement_ID = ?", {second});
  ExecNarrowSql("UPDATE AUTOTESTResults SET LAST_EDIT = 1 WHERE Measurement_ID = ?", {first});
  Enter();

  EXPECT_EQ(menu_->RunningInstanceId(), InstanceOf(second));
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM AUTOTESTResults"), 2) << "a resumed run makes no new one";
  EXPECT_EQ(Rows("SELECT Measurement_ID, LAST_EDIT FROM AUTOTESTResults ORDER BY ID"),
            (Strings{std::to_string(first) + "|0", std::to_string(second) + "|1"}));
  // Current step 3 of 5: the step just done stays in sight above it.
  EXPECT_EQ(Position(), 4);
  // Position is top + row, so row 2 at position 4 means a top of 2. The list has scrolled, and the
  // row above the selection holds step 3.
  EXPECT_EQ(menu_->Window().row, 2);
}

TEST_F(AutoRunTest, StartBringsTheStepCountInLineWithTheTest) {
  AddTest(1, "ALPHA", 2);
  // The run is stored with five steps although its test has two. The start has to correct this,
  // since a run counted against five could not finish with two judged steps.
  const int run = StoreRun(u"001 ALPHA", 1, 5);
  Enter();
  EXPECT_EQ(Counts(InstanceOf(run)), "2|0|0|0");
}

TEST_F(AutoRunTest, StartClearsTheFlagsOfTheRunBefore) {
  AddTest(1, "ALPHA", 1);
  // Stands for a flag left over from an earlier run; the start has to clear it.
  ResultSaved = true;
  AutoRunMode = true;
  Enter();
  EXPECT_FALSE(ResultSaved.load());
  const int instance = menu_->RunningInstanceId();
  StoreStep(instance, StepId(0), 1);
  // The test has a single step, so one pass completes the run and this first count announces the
  // finish. Without a new start a second count would return false.
  EXPECT_TRUE(menu_->UpdateInstanceCounts());
  // A new start of the same run announces its finish again.
  menu_->StartInstance(std::shared_ptr<AutoTest>(LoadAutoTestById(1)),
                       SelectInt("SELECT Measurement_ID FROM AUTOTESTResults"));
  EXPECT_TRUE(menu_->UpdateInstanceCounts());
}

// ---- Counting -------------------------------------------------------------------------

TEST_F(AutoRunTest, CountingMovesToTheNextStepAndAnnouncesTheFinishOnce) {
  AddTest(1, "ALPHA", 3);
  Enter();
  const int instance = menu_->RunningInstanceId();

  // Step 1 stored: the next step is selected.
  StoreStep(instance, StepId(0), 1);
  // The result is true only when this call finds the run complete for the first time since its
  // start or reset. One of three steps judged gives false.
  EXPECT_FALSE(menu_->UpdateInstanceCounts());
  EXPECT_EQ(Counts(instance), "3|1|1|0");
  // Counting writes to the database; the list and its selection follow when the steps are loaded
  // again. CURR_STEP_NUM 1 then selects position 2.
  menu_->LoadSteps();
  EXPECT_EQ(Position(), 2);
  EXPECT_EQ(menu_->GetCurrentStepId(), StepId(1));

  StoreStep(instance, StepId(1), 0);
  EXPECT_FALSE(menu_->UpdateInstanceCounts());
  EXPECT_EQ(Counts(instance), "3|2|1|1");
  menu_->LoadSteps();

  // The last step completes the count; the current step stays on it.
  const int last = StoreStep(instance, StepId(2), 1);
  // Two passes and one fail make three of three. The current step stays at 2, the last valid
  // index, because 3 would point past the list.
  EXPECT_TRUE(menu_->UpdateInstanceCounts());
  EXPECT_EQ(Counts(instance), "3|2|2|1");
  menu_->LoadSteps();
  EXPECT_EQ(Position(), 3);

  // Run again, the step's measurement is replaced: never counted beyond the
  // steps, never announced twice.
  ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = ?", {last});
  // The counts are taken afresh from the stored rows: the replaced pass turns 2|1 into 1|2 and the
  // sum stays 3. The finish was announced before, so the result is false.
  StoreStep(instance, StepId(2), 0);
  EXPECT_FALSE(menu_->UpdateInstanceCounts());
  EXPECT_EQ(Counts(instance), "3|2|1|2");
}

// A starred pass (3: a test current below its range's threshold) counted
// neither way, so a run whose steps all passed was never finished.
TEST_F(AutoRunTest, PassesStarredPassesAndFailsCount) {
  struct Case {
    std::vector<int> verdicts;
    bool finished;
    std::string counts;  // PASS_STEP_NUM|FAIL_STEP_NUM
  };
  // Verdicts 1 and 3 count as passed, 0 as failed, and 2 as neither. {3, 0, 3} gives two passes
  // and a fail, three of three, so the run is finished; {2, 0, 1} gives one of each, two of three,
  // so it stays open.
  const Case cases[] = {
      {{1, 1, 1}, true, "3|0"},
      {{1, 0, 0}, true, "1|2"},
      {{1, 1, 3}, true, "3|0"},
      {{3, 0, 3}, true, "2|1"},
      {{2, 0, 1}, false, "1|1"},
  };
  AddTest(1, "ALPHA", 3);
  Enter();
  const int instance = menu_->RunningInstanceId();
  for (const Case& c : cases) {
    // Removes the step measurements of the case before and lets the finish be announced again.
    // Without it the verdicts would pile up in one run, and only the first complete case could
    // return true.
    menu_->ResetInstance(false);
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) StoreStep(instance, StepId(static_cast<int>(i)), c.verdicts[i]);
    EXPECT_EQ(menu_->UpdateInstanceCounts(), c.finished) << c.counts;
    EXPECT_EQ(Rows("SELECT PASS_STEP_NUM, FAIL_STEP_NUM FROM AUTOTESTResults")[0], c.counts);
  }
}

TEST_F(AutoRunTest, SaveThreadsEndOfAStepCountsShowsTheMenuAndAnnouncesOnce) {
  AddTest(1, "ALPHA", 1);
  Enter();
  const int instance = menu_->RunningInstanceId();
  // The program's page registers the record loader of its type.
  PlaceRecorder(kRpe2WirePage, testing_support::CreateAs<RunRecorder<continuity::Rpe2WireUI>>(u"Rpe2WireUI"));
  menu_->RunCurrentStep();
  ASSERT_EQ(CurrentPageId.load(), kRpe2WirePage);
  platform::VirtualClock clock;
  Sounds();

  StoreStep(instance, StepId(0), 1);
  // Puts up the notice that stands while a step is saved, so the check below shows that the end of
  // the step replaces it with the finish message.
  ShowStayingWarning(u"SAVING");
  FinishAutoTestStep(1);
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  // With one step the current index stays 0 even though the step is done.
  EXPECT_EQ(Counts(instance), "1|0|1|0");
  EXPECT_TRUE(WarningShows("ALL DONE"));
  EXPECT_EQ(Sounds(), (Strings{"click", "click"}));
  EXPECT_TRUE(menu_->Entries()[0].hasResult);

  // The first message has to go before the second call; otherwise the overlay would still be
  // visible and the check would say nothing about a new announcement.
  HideWarning();
  FinishAutoTestStep(1);
  EXPECT_FALSE(warning_->IsVisible()) << "the finish is announced once per start";
}

// ---- The step's page ---------------------------------------------------------------------

TEST_F(AutoRunTest, RunCurrentStepMarksShowsThenLoadsTheSelectedStep) {
  AddTest(1, "ALPHA", 2, 0, kRpe4WirePage);
  Enter();
  StandIn(kRpe4WirePage);
  ASSERT_TRUE(Click(menu_->Elements().moveDownStep));
  menu_->OnArrowReleased();
  // The flag and StartTimeTaken get the opposite of their expected values first, so the checks
  // below can only pass through what RunCurrentStep does.
  PageReloadFlags[kRpe4WirePage] = 0;
  instrument::Run().StartTimeTaken = true;
  Notes();

  menu_->RunCurrentStep();
  // The order matters: the page is shown first and the step loaded into it afterwards. The step ID
  // is that of the second step, which the down arrow selected, and "run" says that it was loaded
  // as not editable.
  EXPECT_EQ(Notes(), (Strings{"shown 2", "load " + std::to_string(StepId(1)) + " type 2 run"}));
  EXPECT_EQ(CurrentPageId.load(), kRpe4WirePage);
  EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 1);
  EXPECT_FALSE(instrument::Run().StartTimeTaken.load()) << "the step takes its own start time";
}

TEST_F(AutoRunTest, StepOfATypeWithoutAPageOpensNothing) {
  // Two pages of the program that are no measurement, and a slot number with no function behind
  // it. Each is stored as the type of the test's single step.
  for (PageId type : {kAutoMenuPage, kSaveCustomerMenuPage, PageAtSlot(99)}) {
    SCOPED_TRACE(type);
    ExecNarrowSql("DELETE FROM AUTOTest");
    ExecNarrowSql("DELETE FROM AUTOStep");
    AddTest(1, "ALPHA", 1, 0, type);
    Enter();
    menu_->RunCurrentStep();
    EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
    // No page may be left marked either: a leftover mark would take effect the next time that page
    // is shown, long after the step was refused.
    for (int slot = 0; slot < kPageSlots; ++slot) EXPECT_EQ(PageReloadFlags[PageAtSlot(slot)].load(), 0) << slot;
  }
}

TEST_F(AutoRunTest, VisualInspectionStepMarksOnlyItsOwnPage) {
  StandIn(kVisualInspectionPage);
  AddTest(1, "ALPHA", 1, 0, kVisualInspectionPage);
  Enter();
  // Setup and ENTER may have marked pages of their own. Clearing all flags makes the loop below a
  // check of RunCurrentStep alone.
  for (auto& flag : PageReloadFlags) flag = 0;
  menu_->RunCurrentStep();
  EXPECT_EQ(CurrentPageId.load(), kVisualInspectionPage);
  for (int slot = 0; slot < kPageSlots; ++slot) {
    // The comparison turns into the expected number: 1 in the page's own slot, 0 in every other.
    EXPECT_EQ(PageReloadFlags[PageAtSlot(slot)].load(), PageAtSlot(slot) == kVisualInspectionPage) << slot;
  }
}

TEST_F(AutoRunTest, TestWithoutANameRunsUnderItsPlaceholder) {
  AddTest(1, "ALPHA", 1);
  ExecNarrowSql("UPDATE AUTOTest SET NAME = NULL");
  Enter();
  EXPECT_EQ(Rows("SELECT NAME_AUTO_TEST FROM AUTOTESTResults"), Strings{"<->"});
  EXPECT_EQ(Header(), "RUNNING: <->");
}

TEST_F(AutoRunTest, SlotWhoseStepRowIsMissingOpensNothing) {
  StandIn(kRpe2WirePage);
  AddTest(1, "ALPHA", 2);
  // The test's slot still names this step, so the list has an entry whose step can't be loaded. It
  // is the first slot, which is also the one selected after ENTER.
  ExecNarrowSql("DELETE FROM AUTOStep WHERE ID = ?", {StepId(0)});
  Enter();
  Notes();
  menu_->RunCurrentStep();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(Notes(), Strings{});
}

TEST_F(AutoRunTest, PowerStepCollapsesTheMaximumMarker) {
  // The recorder is made over the real page class on its XAML because the run reaches for an
  // element of the page. The name looked up below has to be spelled exactly as it is here.
  PlaceRecorder(kPowerPage, testing_support::CreateAs<RunRecorder<power::PUIsocUI>>(u"PUIsocUI"));
  const Ref<platform::ui::Element> marker = GetPage(kPowerPage)->FindName<platform::ui::Element>(u"MaxInidicator");
  ASSERT_TRUE(marker);
  marker->SetVisibility(Visibility::Visible);
  AddTest(1, "ALPHA", 1, 0, kPowerPage);
  Enter();
  menu_->RunCurrentStep();
  EXPECT_EQ(CurrentPageId.load(), kPowerPage);
  EXPECT_FALSE(marker->IsVisible());
}

// ---- Saving a step's result ---------------------------------------------------------------

TEST_F(AutoRunTest, StepSaveWaitsThenSavesForTheBuiltInCustomerThenStops) {
  struct Case {
    PageId page;
    bool hasValue;
    Strings notes;  // ms after the end of the measurement
  };
  // The save comes 500 ms after the end of the measurement, or 600 ms for the visual inspection,
  // and 20 ms later when there is a value and the notice is shown. A stop follows only with a
  // value, and not on the power, phase and visual pages. The insulation page's delay of 500 ms
  // moves its stop from 520 to 1020.
  const Case cases[] = {
      {kRpe2WirePage, true, {"520 save customer -1", "520 stop", "520 stepSaved"}},
      {kRpe2WirePage, false, {"500 save customer -1", "500 stepSaved"}},
      // The page in the insulation slot asks for a stop delay, as the insulation page does.
      {kRisoPage, true, {"520 save customer -1", "1020 stop", "1020 stepSaved"}},
      {kRisoPage, false, {"500 save customer -1", "500 stepSaved"}},
      {kPowerPage, true, {"520 save customer -1", "520 stepSaved"}},
      {kPhasePage, true, {"520 save customer -1", "520 stepSaved"}},
      {kVisualInspectionPage, true, {"620 save customer -1", "620 stepSaved"}},
      {kVisualInspectionPage, false, {"600 save customer -1", "600 stepSaved"}},
  };
  platform::VirtualClock clock;
  clock_ = &clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << (c.hasValue ? " with" : " without") << " a value");
    StandIn(c.page, c.hasValue);
    if (c.page == kRisoPage) {
      std::dynamic_pointer_cast<RunRecorder<BareFunctionPage>>(GetShellPage(kRisoPage))->traits.autoStepStopDelayMs = 500;
    }
    // SaveStepResult works on the current page. Setting it directly keeps a page switch, and its
    // "shown" note, out of the list.
    CurrentPageId = c.page;
    // A notice left by the case before would make the check for a case without a value fail.
    HideWarning();
    t0_ = clock.Now();
    menu_->SaveStepResult();
    EXPECT_EQ(Notes(), c.notes);
    EXPECT_EQ(WarningShows("SAVING"), c.hasValue);
  }
}

// The stop after the save and the wait before it are what the step's
// function declares, on whichever page it is: here the RPE 4-wire function
// declares them in turn.
TEST_F(AutoRunTest, StepSaveStopsAndWaitsAsTheStepsFunctionDeclares) {
  struct Case {
    const char* what;
    bool endsOwnRun;
    std::uint32_t waitMs;
    Strings notes;  // ms after the end of the measurement
  };
  // The declared wait comes on top of the usual 520 ms: 250 gives 770 and 40 gives 560. A function
  // that ends its own run gets no stop, but the step is still reported as saved.
  const Case cases[] = {
      {"as registered", false, 0, {"520 save customer -1", "520 stop", "520 stepSaved"}},
      {"ends its own run", true, 0, {"520 save customer -1", "520 stepSaved"}},
      {"waits before the save", false, 250, {"770 save customer -1", "770 stop", "770 stepSaved"}},
      {"both", true, 40, {"560 save customer -1", "560 stepSaved"}},
  };
  platform::VirtualClock clock;
  clock_ = &clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one pass of the loop. Its destructor puts the registered function back before the
    // next case declares its own values, and also when a check ends the test early.
    const RedeclaredFunction declared(kRpe4WirePage, [&c](MeasurementFunction& f) {
      f.endsOwnRunAfterStepSave = c.endsOwnRun;
      f.stepSaveWaitMs = c.waitMs;
    });
    StandIn(kRpe4WirePage);
    CurrentPageId = kRpe4WirePage;
    HideWarning();
    t0_ = clock.Now();
    menu_->SaveStepResult();
    EXPECT_EQ(Notes(), c.notes);
  }
}

TEST_F(AutoRunTest, StepSaveNearTheCounterEndWarnsBeforeSaving) {
  struct Case {
    int counter;
    std::string warning;
    std::string save;
  };
  // The limits are 950 and 999; 949 is the last value without a warning. The warning is shown
  // before the save and delays it: 520 + 2000 = 2520 when almost full, 520 + 4000 = 4520 when
  // full.
  const Case cases[] = {
      {949, "SAVING", "520 save customer -1"},
      {950, "ALMOST FULL", "2520 save customer -1"},
      {999, "FULL", "4520 save customer -1"},
  };
  platform::VirtualClock clock;
  clock_ = &clock;
  StandIn(kPhasePage);
  CurrentPageId = kPhasePage;
  for (const Case& c : cases) {
    // The counter is written between saves without reloading anything, so each save has to read it
    // afresh.
    ExecNarrowSql("UPDATE Settings SET SettingValue = ? WHERE SettingID = 81", {std::to_string(c.counter)});
    t0_ = clock.Now();
    menu_->SaveStepResult();
    // The second note takes its time from the first: "2520 save customer -1" gives "2520
    // stepSaved". There is no stop between them because this is the phase page.
    EXPECT_EQ(Notes(), (Strings{c.save, c.save.substr(0, c.save.find(' ')) + " stepSaved"})) << c.counter;
    EXPECT_TRUE(WarningShows(c.warning)) << c.counter;
  }
}

// A step's "Saving..." stood under the WARNING header with its triangle, as
// if saving were a fault. It stands without them; the counter's warnings
// after it, and the next plain warning, come under the header again.
TEST_F(AutoRunTest, StepSaveNoticeStandsWithoutTheWarningHeader) {
  const struct {
    int counter;
    std::string shown;
    bool warningLook;
  } cases[] = {{949, "SAVING", false}, {950, "ALMOST FULL", true}};
  platform::VirtualClock clock;
  clock_ = &clock;
  StandIn(kPhasePage);
  CurrentPageId = kPhasePage;
  // Joins the triangle and the header text into one string, so a mismatch shows both. The notice
  // has an empty header, which leaves "no triangle, ".
  const auto look = [this] {
    const bool triangle = warning_->FindElement(u"Warning")->IsVisible();
    return (triangle ? "triangle, " : "no triangle, ") + Utf8(warning_->Header()->Text());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    ExecNarrowSql("UPDATE Settings SET SettingValue = ? WHERE SettingID = 81", {std::to_string(c.counter)});
    t0_ = clock.Now();
    menu_->SaveStepResult();
    ASSERT_TRUE(WarningShows(c.shown));
    EXPECT_EQ(look(), c.warningLook ? "triangle, WARNING" : "no triangle, ");
  }
  ExecNarrowSql("UPDATE Settings SET SettingValue = 949 WHERE SettingID = 81");
  // Puts the bare notice up again, so that the next message has to bring back both the triangle
  // and the header by itself.
  menu_->ShowSavingMessage();
  ASSERT_EQ(look(), "no triangle, ");
  ShowStayingText(u"NO MEASUREMENT");
  EXPECT_EQ(look(), "triangle, WARNING") << "a message after the notice";
}

TEST_F(AutoRunTest, PagesOutsideTheRunAreNotSaved) {
  platform::VirtualClock clock;
  // The page has a recorder in its slot, so a save, a stop or a report of a saved step would show
  // up as a note. The empty list proves that none was made.
  StandIn(kSaveCustomerMenuPage);
  CurrentPageId = kSaveCustomerMenuPage;
  menu_->SaveStepResult();
  EXPECT_EQ(Notes(), Strings{});
}

// ---- The step results -----------------------------------------------------------------------

TEST_F(AutoRunTest, StepListShowsEachStoredResultWithItsVerdict) {
  ASSERT_TRUE(AddPage(kRpe2WirePage, u"Rpe2WireUI"));  // registers the record loader of its type
  AddTest(1, "ALPHA", 3);
  Enter();
  const int instance = menu_->RunningInstanceId();
  // The verdict comes from the Measurement row and the text from the record table of its type. The
  // two rows are joined by Measurement_ID.
  const int first = StoreStep(instance, StepId(0), 3);
  ExecNarrowSql("INSERT INTO RPE2WIREResults (Measurement_ID, Result_TEXT) VALUES (?, '0.12 Ohm')", {first});
  StoreStep(instance, StepId(2), 0, 13);  // a type without a record
  // Another run's step and a stand-alone measurement stay out.
  StoreStep(instance + 1, StepId(1), 1);
  StoreStep(-1, StepId(1), 1);
  menu_->LoadSteps();

  const std::vector<AUTOMenu::DbEntry> steps = menu_->Entries();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(Utf8(steps[0].resultText), "0.12 Ohm");
  EXPECT_EQ(steps[0].verdict, 3);
  EXPECT_EQ(steps[0].hasResult, 1);
  EXPECT_EQ(steps[1].hasResult, 0);
  EXPECT_EQ(steps[2].hasResult, 0);
  // The measurement was stored with verdict 0, but without a record for its type the entry stays
  // as if nothing had been measured, and -1 stands for no verdict.
  EXPECT_EQ(steps[2].verdict, -1);
  EXPECT_EQ(Utf8(menu_->Elements().steps[0].result->Text()), "0.12 Ohm");
  EXPECT_TRUE(menu_->Elements().steps[0].mehOk->IsVisible());

  // Every load merges afresh: a deleted result leaves its row.
  ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = ?", {first});
  menu_->LoadSteps();
  EXPECT_EQ(menu_->Entries()[0].hasResult, 0);
  // The remaining one is the type 13 measurement: it counts among the run's results although its
  // row shows none.
  EXPECT_EQ(menu_->Results().size(), 1u);
}

// The contrast of two colours (0xAARRGGBB) as the ratio of their relative
// luminances: 1 for one colour, 21 for black on white.
double Contrast(std::uint32_t a, std::uint32_t b) {
  auto luminance = [](std::uint32_t c) {
    auto channel = [](std::uint32_t v) {
      const double s = v / 255.0;
      // Undoes the sRGB encoding of one channel: linear near black, a power curve above. The alpha
      // byte is left out, so the result holds for opaque colours.
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel(c & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments doesn't matter. The 0.05 keeps
  // the divisor above zero: white on black is 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A passed step marked with S was drawn orange on the selected row's orange
// fill, and a failed one red on it: the selected row hid its own result.
TEST_F(AutoRunTest, TheSelectedStepRowKeepsItsResultReadable) {
  ASSERT_TRUE(AddPage(kRpe2WirePage, u"Rpe2WireUI"));
  AddTest(1, "ALPHA", 3);
  Enter();
  const int instance = menu_->RunningInstanceId();
  // One verdict for each picture that can stand beside a result: the starred pass, the fail and
  // the remaining one.
  const int verdicts[] = {3, 0, 2};
  for (int i = 0; i < 3; ++i) {
    const int id = StoreStep(instance, StepId(i), verdicts[i]);
    ExecNarrowSql("INSERT INTO RPE2WIREResults (Measurement_ID, Result_TEXT) VALUES (?, '0.12 Ohm')", {id});
  }
  menu_->LoadSteps();
  const auto& rows = menu_->Elements().steps;
  // Finds the selected row by its fill colour, as a user would, and not by the menu's own
  // position. If the selection colour is changed, this value has to change with it, or -1 comes
  // back.
  auto selected = [&] {
    for (int k = 0; k < 3; ++k) {
      if (rows[k].fill->Fill()->Color() == 0xFFD25A32u) return k;
    }
    return -1;
  };
  std::set<int> seen;
  for (int move = 0; move < 3; ++move) {
    if (move > 0) menu_->SelectNext();
    const int k = selected();
    ASSERT_GE(k, 0) << "no row is selected";
    seen.insert(k);
    const std::uint32_t fill = rows[k].fill->Fill()->Color();
    ASSERT_EQ(Utf8(rows[k].result->Text()), "0.12 Ohm");
    // A result may be made of several runs, each with a colour of its own, so each one that has
    // text is checked by itself.
    for (std::size_t i = 0; i < rows[k].result->InlineCount(); ++i) {
      const auto run = rows[k].result->InlineAt(i);
      if (run->Text().empty()) continue;
      const std::uint32_t colour = run->Foreground() ? run->Foreground()->Color() : 0xFF000000u;
      // 4.5 is the usual minimum contrast for body text. On this orange black reaches about 5.2
      // while white stays near 4.0, so white text would fail here.
      EXPECT_GE(Contrast(colour, fill), 4.5) << "row " << k << " (verdict " << verdicts[k] << ") run " << i;
    }
    // The verdict stays told by the picture beside the result.
    EXPECT_TRUE(rows[k].mehOk->IsVisible() || rows[k].notOk->IsVisible() || rows[k].mehNotOk->IsVisible());
  }
  EXPECT_EQ(seen.size(), 3u) << "every row was selected once";
}

// ---- Repeat, comment, end, delete, new ------------------------------------------------------

TEST_F(AutoRunTest, RepeatAsksAndEmptiesTheRun) {
  AddTest(1, "ALPHA", 2);
  Enter();
  const int instance = menu_->RunningInstanceId();
  // Has no run, so it has to survive the reset. It shows that the deletion goes by the run's
  // instance and not by the test, which is 1 for these rows too.
  const int standAlone = StoreStep(-1, 0, 1);
  Sounds();
  ASSERT_TRUE(Click(menu_->Elements().stepExeBack));
  EXPECT_FALSE(box_->IsVisible()) << "nothing judged yet";
  EXPECT_EQ(Sounds(), Strings{"disabled"});

  StoreStep(instance, StepId(0), 1);
  StoreStep(instance, StepId(1), 1);
  menu_->UpdateInstanceCounts();
  ASSERT_TRUE(Click(menu_->Elements().stepExeBack));
  EXPECT_TRUE(BoxShows("RESTART?"));
  ASSERT_TRUE(Click(box_->YesButton()));
  EXPECT_EQ(Counts(instance), "2|0|0|0");
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM Measurement WHERE Measurement_Type != 49"),
            Strings{std::to_string(standAlone)});
  // The run's own row stays: a repeat empties the run but keeps it open under the same instance.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM Measurement WHERE Measurement_Type = 49"), 1);
  // The finish comes again after the next complete pass.
  StoreStep(instance, StepId(0), 1);
  StoreStep(instance, StepId(1), 0);
  // The count before the question already announced the finish once. It can come again only
  // because the reset cleared that mark.
  EXPECT_TRUE(menu_->UpdateInstanceCounts());
}

TEST_F(AutoRunTest, CommentOpensTheNamePageForTheStepsMeasurement) {
  const auto name = std::dynamic_pointer_cast<AUTOCreateName>(AddPage(kAutoCreateNamePage, u"AUTOCreateName"));
  ASSERT_TRUE(name);
  AddTest(1, "ALPHA", 2);
  Enter();
  const int instance = menu_->RunningInstanceId();
  Notes();
  ASSERT_TRUE(Click(menu_->Elements().stepExeAddComment));
  EXPECT_TRUE(WarningShows("NO MEASUREMENT"));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);

  HideWarning();
  const int measured = StoreStep(instance, StepId(0), 1);
  // The test doesn't load the steps again after storing the measurement, so the click has to look
  // it up itself and not rely on the list as last shown.
  ASSERT_TRUE(Click(menu_->Elements().stepExeAddComment));
  EXPECT_EQ(name->MeasurementId(), measured);
  EXPECT_EQ(name->Mode(), kNameModeComment);
  EXPECT_EQ(CurrentPageId.load(), kAutoCreateNamePage);
}

TEST_F(AutoRunTest, EndThenNoThenYesDeletesTheRunningRunOnly) {
  AddTest(1, "ALPHA", 2);
  AddTest(2, "BETA", 1);
  const int other = StoreRun(u"001 ALPHA");
  // Stored later but earlier by name, so resuming 001 below shows that the name decides and not
  // the order of storing.
  const int kept = StoreRun(u"000 ALPHA");
  const int otherTest = StoreRun(u"001 BETA", 2, 1);
  Enter();  // resumes the last by NAME, 001 ALPHA
  const int instance = menu_->RunningInstanceId();
  ASSERT_EQ(instance, InstanceOf(other));
  StoreStep(instance, StepId(0), 1);
  const int standAlone = StoreStep(-1, 0, 1);

  ASSERT_TRUE(Click(menu_->Elements().stepExeEnd));
  EXPECT_TRUE(BoxShows("END?"));
  // NO to the first question doesn't leave the run alone but leads to the second one. The run is
  // deleted only after YES to that.
  ASSERT_TRUE(Click(box_->NoButton()));
  EXPECT_TRUE(BoxShows("DELETE RUN?"));
  ASSERT_TRUE(Click(box_->YesButton()));

  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM AUTOTESTResults WHERE ID = " + std::to_string(instance)), 0);
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " + std::to_string(instance)),
            0);
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM Measurement WHERE Measurement_Type != 49"),
            Strings{std::to_string(standAlone)});
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM AUTOTESTResults ORDER BY ID"),
            (Strings{std::to_string(kept), std::to_string(otherTest)}));
  EXPECT_EQ(menu_->RunningInstanceId(), -1);
  EXPECT_EQ(menu_->View(), AUTOMenu::kInstanceView);
  EXPECT_EQ(Header(), "RUNS");
  EXPECT_EQ(Utf8(menu_->Elements().enterAutoTest->Content()), "CONTINUE");
  EXPECT_TRUE(menu_->Elements().autoExecuteBack->IsVisible());
  EXPECT_EQ(Utf8(menu_->Elements().autoExecuteBack->Content()), "DELETE");
  // The numbering starts again at 001 for the runs left. The count reads 0 of 3 although the test
  // has two steps: this run was stored with three, and only a start brings the number in line.
  EXPECT_EQ(TestRows(), (Strings{"001|000 ALPHA|0 /3"}));
  // The mark goes to the neighbouring run, the next one up of the same test.
  EXPECT_EQ(SelectInt("SELECT LAST_EDIT FROM AUTOTESTResults WHERE Measurement_ID = " + std::to_string(kept)), 1);
}

TEST_F(AutoRunTest, DeleteOnTheRunListDeletesTheSelectedRunAfterTheQuestion) {
  AddTest(1, "ALPHA", 2);
  const int a = StoreRun(u"001 ALPHA");
  const int b = StoreRun(u"002 ALPHA");
  ASSERT_TRUE(menu_->PrepareShow());
  // The run list holds the runs of the current test, so the test has to be set before the list is
  // loaded.
  menu_->SetCurrentTest(std::shared_ptr<AutoTest>(LoadAutoTestById(1)));
  menu_->LoadInstanceList();
  ASSERT_EQ(TestRows().size(), 2u);
  ASSERT_EQ(Position(), 1);  // 001 ALPHA
  // DELETE (shown on the run list once a run was deleted).
  menu_->OnDeleteInstance();
  Pump();
  EXPECT_TRUE(BoxShows("DELETE RUN?"));
  ASSERT_TRUE(Click(box_->NoButton()));
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM AUTOTESTResults"), 2) << "NO deletes nothing";

  menu_->OnDeleteInstance();
  Pump();
  ASSERT_TRUE(Click(box_->YesButton()));
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM AUTOTESTResults"), Strings{std::to_string(b)});
  // The run's own Measurement row goes together with its AUTOTESTResults row.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM Measurement WHERE Measurement_ID = " + std::to_string(a)), 0);
  EXPECT_EQ(TestRows(), (Strings{"001|002 ALPHA|0 /3"}));

  // ENTER on the run list starts the selected run.
  ASSERT_TRUE(Click(menu_->Elements().enterAutoTest));
  EXPECT_EQ(menu_->RunningInstanceId(), InstanceOf(b));
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
}

TEST_F(AutoRunTest, NewIsRefusedWithEightOpenRuns) {
  const auto name = std::dynamic_pointer_cast<AUTOCreateName>(AddPage(kAutoCreateNamePage, u"AUTOCreateName"));
  ASSERT_TRUE(name);
  AddTest(1, "ALPHA", 2);
  // Makes the names "001" to "007" from a single digit. Seven runs leave room for exactly one
  // more, so the first NEW is still accepted.
  for (int i = 1; i <= 7; ++i) StoreRun(u"00" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetCurrentTest(std::shared_ptr<AutoTest>(LoadAutoTestById(1)));
  menu_->LoadInstanceList();
  Notes();
  ASSERT_TRUE(Click(menu_->Elements().newAutoTestInstance));
  ASSERT_TRUE(name->Test());
  EXPECT_EQ(name->Test()->GetId(), 1);
  EXPECT_EQ(name->Mode(), kNameModeInstance);
  EXPECT_EQ(CurrentPageId.load(), kAutoCreateNamePage);

  ShowPage(AUTOMenu::kPageId);
  // The eighth run reaches the limit. The list has to be loaded again to take it in, as it was
  // stored behind the menu's back.
  StoreRun(u"008");
  menu_->LoadInstanceList();
  Sounds();
  ASSERT_TRUE(Click(menu_->Elements().newAutoTestInstance));
  EXPECT_TRUE(WarningShows("MAX 8 RUNS"));
  // The button makes its click sound first; the refusal follows as a sound of its own.
  EXPECT_EQ(Sounds(), (Strings{"click", "disabled"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
}

TEST_F(AutoRunTest, RunButtonsInTheWrongViewAreRefused) {
  AddTest(1, "ALPHA", 2);
  ASSERT_TRUE(menu_->PrepareShow());
  Sounds();
  // The step list's buttons on the test list, and the run list's DELETE.
  menu_->OnEndInstance();
  menu_->OnRepeatInstance();
  menu_->OnAddComment();
  menu_->OnDeleteInstance();
  // One refusal for each of the four calls. The sounds, the hidden box and the empty table
  // together show that nothing was started on the way.
  EXPECT_EQ(Sounds(), (Strings{"disabled", "disabled", "disabled", "disabled"}));
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM AUTOTESTResults"), 0);
}

// ---- No valid instance ----------------------------------------------------------------------

TEST_F(AutoRunTest, WithoutAValidInstanceNothingIsCountedLinkedOrDeleted) {
  AddTest(1, "ALPHA", 2);
  const int standAlone = StoreStep(-1, 0, 1);
  ASSERT_TRUE(menu_->PrepareShow());
  Sounds();
  // The run's own row is gone: the start goes on with the record as loaded.
  menu_->StartInstance(std::shared_ptr<AutoTest>(LoadAutoTestById(1)), 4242);
  EXPECT_EQ(Sounds(), Strings{"disabled"});
  EXPECT_EQ(menu_->RunningInstanceId(), -1);
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);

  EXPECT_FALSE(menu_->UpdateInstanceCounts());
  // Instance -1 is also what stand-alone measurements carry. A delete by instance carried out in
  // this state would take all of them, so the reset and the confirmed deletion have to refuse
  // first.
  menu_->ResetInstance(true);
  menu_->OnRepeatInstance();
  menu_->OnAddComment();
  menu_->OnEndInstance();
  menu_->OnDeleteInstanceConfirmed();
  EXPECT_EQ(Sounds(), (Strings{"disabled", "disabled", "disabled", "disabled", "disabled"}));
  EXPECT_FALSE(box_->IsVisible());
  int test = 0, instance = 0, step = 0;
  EXPECT_FALSE(menu_->FillAutoTestLink(&test, &instance, &step)) << "a step saved now is stored unlinked";
  EXPECT_EQ(Rows("SELECT Measurement_ID, AUTO_TEST_ID_INSTANCE FROM Measurement"),
            Strings{std::to_string(standAlone) + "|-1"});
}

TEST_F(AutoRunTest, SavedRecordsAreLinkedToTheRunningStep) {
  AddTest(1, "ALPHA", 2);
  Enter();
  // Selects the second step, so the link can't come out right by using the first one.
  ASSERT_TRUE(Click(menu_->Elements().steps[1].button));

  // A record of a step measurement as the pages save it.
  SaveMeasurement record;
  record.SetType(1);
  std::shared_ptr<Customer> customer(LoadAutoCustomer());
  ASSERT_TRUE(record.Save(customer.get()));
  // Comes after Save because the link is written to the stored row, which is found by the ID that
  // Save gave the record.
  store::LinkToRunningAutoTest(record);
  EXPECT_EQ(Rows("SELECT AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID FROM Measurement WHERE Measurement_ID = " +
                 std::to_string(record.GetId())),
            Strings{"1|" + std::to_string(menu_->RunningInstanceId()) + "|" + std::to_string(StepId(1))});
}

}  // namespace
}  // namespace autotest_test
