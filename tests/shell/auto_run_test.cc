// AUTO-run stepping: the AUTO menu's opener with its refusal, the return to
// the step list, and the hand-back after each measurement of a run.
#include "shell/auto_run.h"

#include "measure/continuity/rpe2wire_function.h"
#include "measure/visual/visual_function.h"
#include "store/program_state.h"
#include "tests/shell/nav_fixture.h"

namespace nav_test {
namespace {

// Seven pages stand in for the program here, each with recorded rules, so a call to a page appears
// in log_ as its slot and the call's name, such as "49:prepareChecked".
class AutoRunTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    for (PageId id : {kRpe2WirePage, kSaveCustomerMenuPage, kAutoCreateNamePage, kAutoSelectStepPage, kProgramListPage,
                      kAutoMenuPage, kVisualInspectionPage}) {
      AddPage(id);
      RecordRules(id);
    }
    ShowPage(kSaveCustomerMenuPage);
    // Showing the page may itself call rules, so the log is emptied last and a test sees just its
    // own calls.
    log_->Clear();
  }
};

TEST_F(AutoRunTest, AutoMenuThatRefusesLeavesThePageAndClearsTheModes) {
  // Only this answer is changed: the menu page says no when it is asked to prepare. OpenAutoMenu
  // must then stay on the shown page and drop both modes.
  RecordRules(kAutoMenuPage, [](NavPage& p) { p.prepareCheckedAnswer = false; });
  AutoRunMode = true;
  AutoEditMode = true;
  OpenAutoMenu();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_FALSE(AutoRunMode);
  EXPECT_FALSE(AutoEditMode);

  // Recording the rules again without the override makes the menu accept, and an accepted opening
  // keeps edit mode on.
  RecordRules(kAutoMenuPage);
  AutoEditMode = true;
  OpenAutoMenu();
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(log_->Has("49:prepareChecked"));
  EXPECT_TRUE(AutoEditMode);
}

TEST_F(AutoRunTest, ReturnToTheStepListAppendsTheChosenStep) {
  ShowPage(kRpe2WirePage);
  log_->Clear();
  ReturnToAutoSelectStep();
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  EXPECT_EQ(log_->calls, std::vector<std::string>{"45:addChosenStep"});
}

// The result is saved through slot 49, the AUTO menu, before the measurement page is released. The
// customer menu measures nothing, so for it the save is the whole list.
TEST_F(AutoRunTest, EachStepIsSavedAndItsPageReleased) {
  for (PageId page : {kRpe2WirePage, kVisualInspectionPage, kSaveCustomerMenuPage}) {
    ShowPage(page);
    log_->Clear();
    ContinueAutoTest(kAutoContinueDelayMs);
    EXPECT_EQ(AutoStepDelay.load(), kAutoContinueDelayMs);
    std::vector<std::string> expected{"49:saveStepResult"};
    if (page != kSaveCustomerMenuPage) expected.push_back(std::to_string(PageSlot(page)) + ":enableAfterStep");
    EXPECT_EQ(log_->calls, expected) << "page " << page;
  }
}

}  // namespace
}  // namespace nav_test
