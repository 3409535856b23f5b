/*
 * Checks the list page that shows one auto test at a time, with an Enter button that either edits
 * or deletes. A test stores its rows, calls ShowCurrentTest, which starts at the row marked
 * LAST_EDIT, and then sets the mode; the arrows move only what is shown, not the mark. Editing
 * follows the mark, while deleting takes the shown test after a yes on the question page. Results
 * are read from the page, the tables, the warning and the sounds.
 */
#include <string>

#include "controls/navigation_button.h"
#include "platform/core/clock.h"
#include "shell/auto_run.h"
#include "shell/program_flags.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/autotest/edit_fixture.h"
#include "tests/support/store_support.h"

namespace autotest_test {
namespace {

class ProgramListTest : public EditPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditPagesTest::SetUp());
    list_->SetVisibility(Visibility::Visible);
    SetCurrentPage(ProgramList::kPageId);
    CurrentPageId = ProgramList::kPageId;
  }
  // Joins the number and the name, as in "AUTO 005|FIVE"; a bare "|" means that no test is shown.
  std::string Shown() const {
    return Utf8(list_->NameTextBox()->Text()) + "|" + Utf8(list_->NameTextBox()->Content());
  }
  // Calls the arrow's handler directly, without a tap on the button.
  void Left() { list_->OnPrevClick(nullptr, {}); }
  void Right() { list_->OnNextClick(nullptr, {}); }
};

TEST_F(ProgramListTest, ElementsAndTheCollapsedAfterCaretBlock) {
  EXPECT_EQ(list_->BindElements(), platform::S_OK);
  EXPECT_FALSE(list_->AfterCaret()->IsVisible());
  // Exactly one handler, so that one tap acts once.
  EXPECT_EQ(list_->EnterButton()->Click().Count(), 1u);
}

TEST_F(ProgramListTest, ArrowsStepThroughTheTestsAndStopAtTheEnds) {
  // The ids have gaps, so an arrow has to find the next stored test and can't just add one. The
  // start is 5, the marked test, in the middle.
  AddTest(2, "TWO", 0);
  AddTest(5, "FIVE", 0, /*lastEdit=*/1);
  AddTest(9, "NINECHARS", 0);
  list_->ShowCurrentTest();
  list_->SetEditMode();
  EXPECT_EQ(Shown(), "AUTO 005|FIVE");
  EXPECT_EQ(Utf8(list_->EnterButton()->Content()), "EDIT");
  Left();
  EXPECT_EQ(Shown(), "AUTO 002|TWO");
  // Already on the lowest id: the arrow neither wraps round to 9 nor clears the page.
  Left();
  EXPECT_EQ(Shown(), "AUTO 002|TWO");
  Right();
  Right();
  EXPECT_EQ(Shown(), "AUTO 009|NINECHARS");
  Right();
  EXPECT_EQ(Shown(), "AUTO 009|NINECHARS");
}

TEST_F(ProgramListTest, EditOpensTheAutoMenuOnTheLastEditedTestWhicheverIsShown) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  AddTest(2, "TWO", 2);
  list_->ShowCurrentTest();
  list_->SetEditMode();
  // Moves the view to TWO; the mark stays on ONE, and the menu opened below follows the mark.
  Right();
  EXPECT_EQ(Shown(), "AUTO 002|TWO");
  ASSERT_TRUE(Click(list_->EnterButton()));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(Header(), "STEPS: ONE");
  EXPECT_EQ(menu_->ShownTestId(), 1);
}

TEST_F(ProgramListTest, DeleteAsksAndNoChangesNothing) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  list_->ShowCurrentTest();
  list_->SetDeleteMode();
  EXPECT_EQ(Utf8(list_->EnterButton()->Content()), "DELETE");
  ASSERT_TRUE(Click(list_->EnterButton()));
  EXPECT_EQ(Question(), "DELETE AUTO TEST?");
  EXPECT_TRUE(question_->YesButton()->IsVisible());
  EXPECT_TRUE(question_->NoButton()->IsVisible());
  ASSERT_TRUE(Click(question_->NoButton()));
  EXPECT_FALSE(question_->IsVisible());
  // Each row reads id, name and LAST_EDIT, so this also shows that the mark survived.
  EXPECT_EQ(Tests(), (Strings{"1|ONE|1"}));
}

TEST_F(ProgramListTest, YesDeletesTheShownTestOnceHoweverOftenDeleteWasAsked) {
  AddTest(2, "TWO", 1, /*lastEdit=*/1);
  AddTest(5, "FIVE", 2);
  list_->ShowCurrentTest();
  list_->SetDeleteMode();
  // Test 5 is shown while test 2 keeps the mark, which tells deleting the shown test apart from
  // deleting the marked one.
  Right();
  ASSERT_TRUE(Click(list_->EnterButton()));
  // Asked again before an answer: the answers are replaced, not added.
  list_->OnEnterClick(nullptr, {});
  ASSERT_TRUE(Click(question_->YesButton()));
  EXPECT_EQ(Tests(), (Strings{"2|TWO|1"}));
  EXPECT_EQ(testing_support::Rows("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 5"), (Strings{"0"}));
  // After the deletion the page goes back to the marked test.
  EXPECT_EQ(Shown(), "AUTO 002|TWO");
}

// The list's DELETE took a test whose open run held a measurement and left
// that run behind, for the next new test given the same number to resume.
TEST_F(ProgramListTest, YesKeepsATestWhileAnOpenRunOfItHoldsAMeasurement) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  // The field saved goes into AUTO_TEST_SAVED of the run's rows, and measured adds a second row
  // beside the run's own.
  struct Case {
    const char* run;
    int saved;
    bool measured;
    bool deleted;
    const char* warning;
    const char* measurementsLeft;
  };
  // Only an unsaved run with a measurement blocks the deletion, and its two rows stay. A saved run
  // keeps its two rows although the test goes. An open run without measurements loses its single
  // row together with the test.
  const Case cases[] = {
      {"open and measured", 0, true, false, "UNSAVED", "2"},
      {"saved", 1, true, true, "", "2"},
      {"open, never measured", 0, false, true, "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    // The cases share one database, so each begins by emptying it; otherwise rows left by the case
    // before would be counted again.
    ExecNarrowSql("DELETE FROM AUTOTest; DELETE FROM AUTOStep WHERE TYPE IS NOT NULL; DELETE FROM Measurement; "
                  "DELETE FROM AUTOTESTResults");
    // Without this, the warning of the first case could be read as that of the second, which
    // expects none.
    ClearMessage();
    AddTest(1, "ONE", 1, /*lastEdit=*/1);
    // Run 10 of test 1: its own row, and its first step's when measured.
    ExecNarrowSql("INSERT INTO AUTOTESTResults (ID, NAME) VALUES (10, 'ONE')");
    const char* insert =
        "INSERT INTO Measurement (Measurement_Type, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_TEST_SAVED) "
        "VALUES (?, 1, 10, ?)";
    ExecNarrowSql(insert, {49, c.saved});
    if (c.measured) ExecNarrowSql(insert, {1, c.saved});
    list_->ShowCurrentTest();
    list_->SetDeleteMode();
    ASSERT_TRUE(Click(list_->EnterButton()));
    ASSERT_TRUE(Click(question_->YesButton()));
    EXPECT_EQ(Warning(), c.warning);
    EXPECT_EQ(Tests(), c.deleted ? Strings{} : Strings{"1|ONE|1"});
    EXPECT_EQ(testing_support::Rows("SELECT COUNT(*) FROM AUTOStep WHERE AUTO_TEST_ID = 1"),
              (Strings{c.deleted ? "0" : "1"}));
    EXPECT_EQ(testing_support::Rows("SELECT COUNT(*) FROM Measurement"), (Strings{c.measurementsLeft}));
    // The deleted test was the marked one, so nothing is left to show.
    EXPECT_EQ(Shown(), c.deleted ? "|" : "AUTO 001|ONE");
  }
}

TEST_F(ProgramListTest, AfterTheMarkedTestIsDeletedThePageShowsNoTest) {
  AddTest(2, "TWO", 0);
  AddTest(5, "FIVE", 0, /*lastEdit=*/1);
  list_->ShowCurrentTest();
  list_->SetDeleteMode();
  ASSERT_TRUE(Click(list_->EnterButton()));
  ASSERT_TRUE(Click(question_->YesButton()));
  EXPECT_EQ(Tests(), (Strings{"2|TWO|0"}));
  // Test 2 still exists but has no mark, and the page doesn't choose it by itself.
  EXPECT_EQ(Shown(), "|");
  Left();
  EXPECT_EQ(Shown(), "|");
  // Reads off the sounds played so far, so that the check below sees only the one from Enter.
  Sounds();
  list_->OnEnterClick(nullptr, {});
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  EXPECT_EQ(Question(), "");
  // From the empty page, the right arrow reaches the first stored test, while the left arrow above
  // found nothing.
  Right();
  EXPECT_EQ(Shown(), "AUTO 002|TWO");
}

TEST_F(ProgramListTest, ATestWithoutANameIsShownAsTheStoreReadsIt) {
  AddNamelessTest(3);
  // AddNamelessTest takes no mark, so it is set here; without it the page would show no test.
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = 1");
  list_->ShowCurrentTest();
  EXPECT_EQ(Shown(), "AUTO 003|<->");
}

TEST_F(ProgramListTest, ExitOpensTheAutoMenu) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  list_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  // Exit opens the menu on its view of tests, not on the steps of the marked one.
  EXPECT_EQ(menu_->View(), AUTOMenu::kTestView);
}

TEST_F(ProgramListTest, PictureOfTheListForEditing) {
  AddTest(2, "TWO", 0);
  AddTest(5, "WORKSHOP 5", 3, /*lastEdit=*/1);
  list_->ShowCurrentTest();
  list_->SetEditMode();
  Snap("program-list-edit");
  // Steps from 5 to 2, the first entry, for the second picture.
  Left();
  Snap("program-list-edit-first");
}

}  // namespace
}  // namespace autotest_test
