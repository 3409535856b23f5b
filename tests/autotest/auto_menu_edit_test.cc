/*
 * Drives the auto-test menu's commands for deleting, creating, copying, renaming and using tests
 * and for adding, opening and deleting steps, and checks the database rows, the page shown and the
 * warnings or questions that follow. Each test stores its auto-tests first and then calls
 * PrepareShow, so that the menu works on them; commands on steps also need OpenSteps. The page id,
 * the edit and run modes and the message boxes are shared state, so a test that gives several
 * commands resets what the one before left behind.
 */
#include <functional>
#include <map>
#include <string>

#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/program_flags.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/autotest/edit_fixture.h"
#include "tests/support/store_support.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"

namespace autotest_test {
namespace {

class AutoMenuEditTest : public EditPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditPagesTest::SetUp());
    // Tests tell that a command opened a page by the page id leaving the menu's, so it has to
    // start there.
    CurrentPageId = AUTOMenu::kPageId;
  }
  // The test's steps, the selection on the step marked last edited.
  void OpenSteps(int testId) {
    menu_->SetCurrentTest(LoadAutoTestById(testId));
    menu_->ShowTestHeader();
  }
  // The tests' rows followed by one row for each step that has a type: one test with two such
  // steps gives three strings. Two equal snapshots mean that a command neither added nor removed a
  // test or typed step.
  static Strings Snapshot() {
    Strings all = Tests();
    for (const std::string& s : testing_support::Rows("SELECT ID, TYPE, AUTO_TEST_ID FROM AUTOStep WHERE TYPE IS NOT NULL"))
      all.push_back(s);
    return all;
  }
  // `index` counts from 0 in the order of the ids, not of the test's slots: StepId(1, 1) is the
  // step of test 1 with the second-lowest id.
  static int StepId(int testId, int index) {
    return SelectInt("SELECT ID FROM AUTOStep WHERE AUTO_TEST_ID = " + std::to_string(testId) + " ORDER BY ID LIMIT 1 OFFSET " +
                     std::to_string(index));
  }
  // Records the step a page is handed to load.
  struct Loaded {
    // The starting values mean that no load has come, which a test can check before the step is
    // opened.
    PageId pageShown = kNoPage;
    bool editable = false;
    int stepId = -1;
  };
  // The hook keeps the pointer, so `loaded` must live as long as loads may come. The page id is
  // read at the moment of the load, which shows whether the page was already the current one.
  void RecordLoads(PageId page, Loaded* loaded) {
    WatchLoads(page, [loaded](std::shared_ptr<AutoStep> step, bool editable) {
      loaded->pageShown = CurrentPageId.load();
      loaded->editable = editable;
      loaded->stepId = step->Id();
    });
  }
};

// ---- Refusals --------------------------------------------------------------------------

TEST_F(AutoMenuEditTest, RefusalsInTheirOrderChangeNothing) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  // Bits, so that one case can set several conditions at once.
  enum Condition { kUnsaved = 1, kSaved = 2, kStandard = 4 };
  struct Case {
    const char* command;
    int conditions;
    const char* warning;
  };
  // The cases with several conditions fix which refusal wins. Unsaved results come first for
  // deleting a test and opening a step, but deleting a step of a standard test gives STD STEPS
  // even with unsaved results.
  const Case cases[] = {
      {"delete test", kUnsaved, "UNSAVED"},
      {"delete test", kSaved, "SAVED"},
      {"delete test", kStandard, "STANDARD"},
      {"delete test", kUnsaved | kSaved | kStandard, "UNSAVED"},
      {"add step", kUnsaved, "UNSAVED"},
      {"add step", kSaved | kStandard, "SAVED"},
      {"add step", kStandard, "STD STEPS"},
      {"view/edit step", kUnsaved | kStandard, "UNSAVED"},
      {"view/edit step", kSaved, "SAVED"},
      {"rename", kUnsaved, "UNSAVED"},
      {"rename", kSaved | kStandard, "SAVED"},
      {"delete step", kUnsaved, "UNSAVED"},
      {"delete step", kSaved, "SAVED"},
      {"delete step", kUnsaved | kStandard, "STD STEPS"},
  };
  const std::map<std::string, std::function<void()>> commands = {
      {"delete test", [&] { menu_->OnDeleteTest(); }},
      {"add step", [&] { menu_->AddStep(); }},
      {"view/edit step", [&] { menu_->OnViewEditStep(); }},
      {"rename", [&] { menu_->OnRenameTest(); }},
      {"delete step", [&] { menu_->OnDeleteStep(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.conditions));
    // Each case starts without tests, typed steps or measurements, so no condition carries over
    // from the one before.
    ExecNarrowSql("DELETE FROM AUTOTest; DELETE FROM AUTOStep WHERE TYPE IS NOT NULL; DELETE FROM Measurement");
    ClearMessage();
    AddTest(1, "ALPHA", 2, /*lastEdit=*/1);
    if (c.conditions & kUnsaved) {
      // A stored measurement of test 1 makes the condition; AUTO_TEST_SAVED 0 stands for unsaved
      // results and 1 for saved ones.
      ExecNarrowSql("INSERT INTO Measurement (Measurement_Type, AUTO_TEST_ID, AUTO_TEST_SAVED) VALUES (1, 1, 0)");
    }
    if (c.conditions & kSaved) {
      ExecNarrowSql("INSERT INTO Measurement (Measurement_Type, AUTO_TEST_ID, AUTO_TEST_SAVED) VALUES (1, 1, 1)");
    }
    if (c.conditions & kStandard) ExecNarrowSql("UPDATE AUTOTest SET STD_TEST = 1");
    ASSERT_TRUE(menu_->PrepareShow());
    // Deleting a test works from the test list; the other commands need the steps open.
    if (std::string(c.command) != "delete test") OpenSteps(1);
    // Taken after the menu is prepared, so that only the command itself can make a difference.
    const Strings before = Snapshot();
    CurrentPageId = AUTOMenu::kPageId;
    commands.at(c.command)();
    EXPECT_EQ(Warning(), c.warning);
    // The refusal has no OK button and puts no question: the command ends before it asks anything.
    EXPECT_FALSE(warning_->OkButton()->IsVisible());
    EXPECT_EQ(Question(), "");
    EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(AutoMenuEditTest, StandardTestStepOpensReadOnlyAfterItsNoticeAndMayBeRenamed) {
  AddTest(1, "STD", 2, /*lastEdit=*/1);
  ExecNarrowSql("UPDATE AUTOTest SET STD_TEST = 1");
  Loaded loaded;
  RecordLoads(kRpe2WirePage, &loaded);
  ASSERT_TRUE(menu_->PrepareShow());
  OpenSteps(1);
  // Cleared first, so that the 1 found afterwards comes from this command.
  PageReloadFlags[kRpe2WirePage] = 0;
  // The notice's auto-hide ends it after its time, which a loaded machine
  // may pass while the step's page loads under it: the notice is kept up
  // until the test has read it.
  warning_->KeepShown = true;
  menu_->OnViewEditStep();
  EXPECT_EQ(Warning(), "STD STEPS");
  // This is also false when nothing was loaded; the step id checked next shows that the load did
  // come.
  EXPECT_FALSE(loaded.editable);
  EXPECT_EQ(loaded.stepId, StepId(1, 0));
  EXPECT_EQ(PageReloadFlags[kRpe2WirePage].load(), 1);
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage);

  ClearMessage();
  // Opening the step left its page as the current one, so the menu is made current again before
  // the next command.
  CurrentPageId = AUTOMenu::kPageId;
  menu_->OnRenameTest();
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
  // Renaming opens the name page in mode 9; creating a test gives 7 and copying one 12 in the
  // tests below.
  EXPECT_EQ(name_->Mode(), 9);
  EXPECT_EQ(Utf8(name_->GetQwertyKeyboard()->GetText()), "STD");
  // The keyboard opens with the old name in it, so it is emptied before the new one is typed.
  name_->GetQwertyKeyboard()->ClearTarget();
  Type(u"MINE");
  name_->OnEnter(nullptr, {});
  EXPECT_EQ(Tests(), (Strings{"1|MINE|1"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(Header(), "STEPS: MINE");
}

// ---- Tests ---------------------------------------------------------------------------

TEST_F(AutoMenuEditTest, DeleteOfATestAsksWithItsNameAndSelectsItsNeighbour) {
  AddTest(1, "ONE", 1);
  // The percent signs show that the name goes into the question as it is and is not read as a
  // format.
  AddTest(2, "50%s %d", 2, /*lastEdit=*/1);
  AddTest(3, "THREE", 1);
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->OnDeleteTest();
  EXPECT_EQ(Question(), "DELETE TEST 50%s %d?");
  EXPECT_EQ(menu_->DeleteTarget(), 2);
  ASSERT_TRUE(Click(question_->YesButton()));
  // Test 2 had a neighbour on each side; the one before it, test 1, takes the mark.
  EXPECT_EQ(Tests(), (Strings{"1|ONE|1", "3|THREE|0"}));
  EXPECT_EQ(testing_support::Rows("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 2"), (Strings{"0"}));
  EXPECT_EQ(menu_->ShownTestId(), 1);
  EXPECT_TRUE(menu_->ListChanged());

  // The first test deleted: the one after it is selected.
  ClearMessage();
  menu_->OnDeleteTest();
  ASSERT_TRUE(Click(question_->YesButton()));
  EXPECT_EQ(Tests(), (Strings{"3|THREE|1"}));
  EXPECT_EQ(menu_->ShownTestId(), 3);
}

TEST_F(AutoMenuEditTest, AskingTwiceReplacesTheAnswersAndAStaleTargetIsNeverDeleted) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  AddTest(2, "STD", 1);
  ExecNarrowSql("UPDATE AUTOTest SET STD_TEST = 1 WHERE ID = 2");
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->OnDeleteTest();
  // A second question must not add a second handler to YES, or one press would run the deletion
  // twice.
  const std::size_t yes = question_->YesButton()->Click().Count();
  menu_->OnDeleteTest();
  EXPECT_EQ(question_->YesButton()->Click().Count(), yes);
  ASSERT_TRUE(Click(question_->NoButton()));
  EXPECT_EQ(Tests().size(), 2u);

  // An empty list: the target of the earlier question is forgotten, and a
  // late YES removes nothing.
  ExecNarrowSql("DELETE FROM AUTOTest");
  menu_->LoadTestList();
  // Read and dropped, so that the next reading holds only the sound of the command under test.
  Sounds();
  menu_->OnDeleteTest();
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  EXPECT_EQ(menu_->DeleteTarget(), -1);
  // The new test has the same id, 1, as the target of the earlier question, so a target that was
  // still remembered would delete it.
  AddTest(1, "ONE", 1);
  menu_->OnDeleteTestConfirmed();
  EXPECT_EQ(Tests(), (Strings{"1|ONE|0"}));
}

TEST_F(AutoMenuEditTest, CreateNewMarksTheShownTestAndOpensTheNamePage) {
  AddTest(1, "ONE", 1);
  AddTest(2, "TWO", 1, /*lastEdit=*/1);
  ASSERT_TRUE(menu_->PrepareShow());
  // Moves the selection to test 1 while test 2 is still the one stored as last edited.
  menu_->SelectPrevious();
  EXPECT_EQ(menu_->ShownTestId(), 1);
  menu_->OnCreateTest();
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
  EXPECT_EQ(name_->Mode(), 7);
  // Two rows are marked at this point: the new one, without a name yet, and test 1, the one to
  // return to on EXIT.
  EXPECT_EQ(Tests(), (Strings{"1|ONE|1", "2|TWO|0", "3|NULL|1"}));
  // EXIT brings back the test shown when CREATE NEW was pressed.
  name_->OnExitKeyPressed();
  EXPECT_EQ(Tests(), (Strings{"1|ONE|1", "2|TWO|0"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
}

TEST_F(AutoMenuEditTest, AddStepsOpensTheCopyOfTheSelectedTest) {
  AddTest(1, "ONE", 1);
  AddTest(2, "TWO", 3, /*lastEdit=*/1);
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SelectPrevious();
  menu_->OnCopyTest();
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
  EXPECT_EQ(name_->Mode(), 12);
  // Two tests are stored, so the copy is shown as the third.
  EXPECT_EQ(Utf8(name_->NameTextBox()->Text()), "TEST: 003");
  EXPECT_EQ(Utf8(name_->GetQwertyKeyboard()->GetText()), "ONE");
  // The copy has no row yet; only the mark has moved to the selected test.
  EXPECT_EQ(Tests(), (Strings{"1|ONE|1", "2|TWO|0"}));
}

TEST_F(AutoMenuEditTest, TapOnTheSelectedTestRowOpensItsSteps) {
  AddTest(1, "ONE", 2, /*lastEdit=*/1);
  AddTest(2, "TWO", 1);
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetVisibility(Visibility::Visible);
  // Index 1 is the second row. The first tap only selects its test and stays in the test list; the
  // second tap opens the steps.
  ASSERT_TRUE(Click(menu_->Elements().tests[1].button));
  EXPECT_EQ(menu_->View(), AUTOMenu::kTestView);
  EXPECT_EQ(menu_->ShownTestId(), 2);
  ASSERT_TRUE(Click(menu_->Elements().tests[1].button));
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
  EXPECT_EQ(Header(), "STEPS: TWO");
  EXPECT_EQ(Tests(), (Strings{"1|ONE|0", "2|TWO|1"}));
}

// ---- Steps -----------------------------------------------------------------------------

TEST_F(AutoMenuEditTest, ViewEditOfAStepShowsItsPageAndThenLoadsItEditable) {
  // Both steps are of the four-wire function, so its page is the one whose loads are watched.
  AddTest(1, "ONE", 2, /*lastEdit=*/1, /*type=*/kRpe4WirePage);
  Loaded loaded;
  RecordLoads(kRpe4WirePage, &loaded);
  ASSERT_TRUE(menu_->PrepareShow());
  OpenSteps(1);
  menu_->SetVisibility(Visibility::Visible);
  // The second row tapped twice: selected, then opened.
  ASSERT_TRUE(Click(menu_->Elements().steps[1].button));
  // The first tap has selected the row without handing a step to the page.
  EXPECT_EQ(loaded.stepId, -1);
  ASSERT_TRUE(Click(menu_->Elements().steps[1].button));
  // Here the page was already the current one when it got its step.
  EXPECT_EQ(loaded.pageShown, kRpe4WirePage);
  EXPECT_TRUE(loaded.editable);
  EXPECT_EQ(loaded.stepId, StepId(1, 1));
}

// A function whose page shows what it loaded declares so, and gets its
// edited step while the menu is still the page shown.
TEST_F(AutoMenuEditTest, ViewEditLoadsBeforeThePageShowsWhereTheFunctionDeclaresIt) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1, /*type=*/kRpe4WirePage);
  Loaded loaded;
  RecordLoads(kRpe4WirePage, &loaded);
  for (const bool loadsFirst : {false, true}) {
    SCOPED_TRACE(loadsFirst ? "loads first" : "shows first");
    // Made anew in each round, since the changed declaration is meant for that round alone.
    const RedeclaredFunction declared(kRpe4WirePage,
                                      [loadsFirst](MeasurementFunction& f) { f.loadsEditedStepBeforeShow = loadsFirst; });
    // Reset in place, because the hook still writes through the same pointer; without it the
    // second round could pass on the first one's step id.
    loaded = {};
    ASSERT_TRUE(menu_->PrepareShow());
    OpenSteps(1);
    CurrentPageId = AUTOMenu::kPageId;
    menu_->OnViewEditStep();
    EXPECT_EQ(loaded.pageShown, loadsFirst ? AUTOMenu::kPageId : kRpe4WirePage);
    EXPECT_EQ(loaded.stepId, StepId(1, 0));
    EXPECT_EQ(CurrentPageId.load(), kRpe4WirePage);
  }
}

TEST_F(AutoMenuEditTest, DeleteOfAStepClosesUpTheSlots) {
  AddTest(1, "ONE", 3, /*lastEdit=*/1);
  const int first = StepId(1, 0), second = StepId(1, 1), third = StepId(1, 2);
  // Marks the middle step as last edited, so that OpenSteps selects it and the deletion leaves a
  // gap to close.
  ExecNarrowSql("UPDATE AUTOStep SET LAST_EDIT = 1 WHERE ID = ?", {second});
  ASSERT_TRUE(menu_->PrepareShow());
  OpenSteps(1);
  menu_->OnDeleteStep();
  EXPECT_EQ(Question(), "DELETE STEP?");
  EXPECT_EQ(menu_->DeleteTarget(), second);
  ASSERT_TRUE(Click(question_->YesButton()));
  // A test has eight slots and -1 is an empty one: the third step moves up into the second slot
  // and six stay empty.
  EXPECT_EQ(Slots(1), (Strings{std::to_string(first) + "|" + std::to_string(third) + "|-1|-1|-1|-1|-1|-1"}));
  EXPECT_EQ(testing_support::Rows("SELECT COUNT(*) FROM AUTOStep WHERE ID = " + std::to_string(second)),
            (Strings{"0"}));
  // The rows are numbered anew, 01 and 02, with no gap where the deleted step was.
  EXPECT_EQ(StepIndexes(), (Strings{"01", "02"}));
}

TEST_F(AutoMenuEditTest, AddStepOpensTheStepPageForTheShownTest) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  ASSERT_TRUE(menu_->PrepareShow());
  OpenSteps(1);
  menu_->AddStep();
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  ASSERT_TRUE(select_->Test());
  EXPECT_EQ(select_->Test()->GetId(), 1);
  // One of the test's eight step slots is taken.
  EXPECT_EQ(Utf8(select_->StepsText()->Text()), "STEPS: 1/8");
}

TEST_F(AutoMenuEditTest, UseRunsATestWithStepsAndRefusesOneWithout) {
  AddTest(1, "EMPTY", 0, /*lastEdit=*/1);
  AddTest(2, "FULL", 2);
  ASSERT_TRUE(menu_->PrepareShow());
  OpenSteps(1);
  Sounds();
  menu_->OnUse();
  // A test without steps is refused with a sound, and the program stays in edit mode.
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  EXPECT_TRUE(AutoEditMode.load());
  EXPECT_FALSE(AutoRunMode.load());

  ClearMessage();
  OpenSteps(2);
  // Marks test 2 alone; the ELSE clears the mark of test 1 in the same statement.
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = CASE ID WHEN 2 THEN 1 ELSE 0 END");
  menu_->OnUse();
  EXPECT_TRUE(AutoRunMode.load());
  EXPECT_FALSE(AutoEditMode.load());
  EXPECT_EQ(menu_->ShownTestId(), 2);
}

}  // namespace
}  // namespace autotest_test
