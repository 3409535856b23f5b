// The switches to the auto-test pages prepare each page through its own
// class: the name page in its modes, the step list and the AUTO menu on
// their test, the program list in edit mode or its refusal.
#include "autotest/auto_navigation.h"

#include "platform/core/clock.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "store/auto_tests.h"
#include "store/program_state.h"
#include "tests/autotest/edit_fixture.h"

namespace autotest_test {
namespace {

class AutoNavigationTest : public EditPagesTest {
 protected:
  void SetUp() override {
    EditPagesTest::SetUp();
    if (HasFatalFailure()) return;
    ShowPage(kProgramListPage);
  }
};

TEST_F(AutoNavigationTest, NamePageForEditOpensOnlyWhenItsModeIsAccepted) {
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(CurrentPageId.load(), kProgramListPage) << "no test was edited last: the copy has no source";

  AddTest(1, "ALPHA", 2, 1);
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
  EXPECT_EQ(name_->Mode(), kNameModeEdit);
}

TEST_F(AutoNavigationTest, NamePageModes) {
  ShowAutoCreateNameForComment(77);
  EXPECT_EQ(name_->MeasurementId(), 77);
  EXPECT_EQ(name_->Mode(), kNameModeComment);
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);

  AddTest(1, "ALPHA", 2);
  const std::shared_ptr<AutoTest> test(LoadAutoTestById(1));
  ShowAutoCreateNameForInstance(test);
  EXPECT_EQ(name_->Test(), test);
  EXPECT_EQ(name_->Mode(), kNameModeInstance);

  ShowAutoCreateNameForNewTest();
  EXPECT_EQ(name_->Mode(), kNameModeNewTest);
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
}

TEST_F(AutoNavigationTest, ProgramListWithoutTestsShowsAMessageAndStays) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  ShowPage(AUTOMenu::kPageId);
  ShowProgramListEdit();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(Warning(), "NO AUTO TESTS");
  EXPECT_TRUE(MessageShown);
  ClearMessage();

  AddTest(1, "ALPHA", 2, 1);
  ShowProgramListEdit();
  EXPECT_EQ(CurrentPageId.load(), kProgramListPage);
  EXPECT_EQ(list_->Mode(), ProgramList::kEditMode);
  ASSERT_TRUE(list_->CurrentTest()) << "the list shows the test edited last";
  EXPECT_EQ(list_->CurrentTest()->GetId(), 1);
}

TEST_F(AutoNavigationTest, StepBuildingMovesBetweenTheStepListAndTheMenu) {
  AddTest(1, "ALPHA", 2);
  AddTest(2, "BETA", 1, 1);
  const std::shared_ptr<AutoTest> alpha(LoadAutoTestById(1));
  ShowAutoSelectStep(alpha);
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  EXPECT_EQ(select_->Test(), alpha);

  ShowAutoMenuLastEdited();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(menu_->CurrentTestId(), 2) << "the menu opens on the test edited last";
}

}  // namespace
}  // namespace autotest_test
