// AUTO-run stepping: the AUTO pages' openers with their refusals, and the
// hand-back after each measurement of a run.
#include "shell/auto_run.h"

#include "measure/continuity/rpe2wire_function.h"
#include "measure/visual/visual_function.h"
#include "store/program_state.h"
#include "tests/shell/nav_fixture.h"

namespace nav_test {
namespace {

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
    log_->Clear();
  }
};

TEST_F(AutoRunTest, AutoMenuThatRefusesLeavesThePageAndClearsTheModes) {
  RecordRules(kAutoMenuPage, [](NavPage& p) { p.prepareCheckedAnswer = false; });
  AutoRunMode = true;
  AutoEditMode = true;
  OpenAutoMenu();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_FALSE(AutoRunMode);
  EXPECT_FALSE(AutoEditMode);

  RecordRules(kAutoMenuPage);
  AutoEditMode = true;
  OpenAutoMenu();
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_TRUE(log_->Has("49:prepareChecked"));
  EXPECT_TRUE(AutoEditMode);
}

TEST_F(AutoRunTest, NamePageForEditOpensOnlyWhenItsModeIsAccepted) {
  RecordRules(kAutoCreateNamePage, [](NavPage& p) { p.setModeAnswer = false; });
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);

  RecordRules(kAutoCreateNamePage);
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(CurrentPageId.load(), kAutoCreateNamePage);
  EXPECT_TRUE(log_->Has("42:setMode 12"));
}

TEST_F(AutoRunTest, NamePageModes) {
  ShowAutoCreateNameForComment(77);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"42:setMeasurementId 77", "42:setMode 11"}));
  log_->Clear();
  ShowAutoCreateNameForInstance(nullptr);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"42:setAutoTest", "42:setMode 10"}));
  log_->Clear();
  ShowAutoCreateNameForNewTest();
  EXPECT_EQ(log_->calls, std::vector<std::string>{"42:setMode 7"});
  EXPECT_EQ(CurrentPageId.load(), kAutoCreateNamePage);
}

TEST_F(AutoRunTest, ProgramListWithoutTestsShowsAMessageAndStays) {
  ShowProgramListEdit();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(Utf8(warning_->MessageText()->Text()), "NO AUTO TESTS");
  EXPECT_TRUE(warning_->IsVisible());
  EXPECT_TRUE(MessageShown);

  Exec("INSERT INTO AUTOTest (NAME) VALUES ('DAILY')");
  ShowProgramListEdit();
  EXPECT_EQ(CurrentPageId.load(), kProgramListPage);
  EXPECT_TRUE(log_->Has("46:showForEdit"));
}

TEST_F(AutoRunTest, StepBuildingMovesBetweenTheStepListAndTheMenu) {
  ShowAutoSelectStep(nullptr);
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  ShowPage(kRpe2WirePage);
  ReturnToAutoSelectStep();
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  ShowAutoMenuLastEdited();
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  StartAutoInstance(nullptr, 12);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"45:setAutoTest", "45:addChosenStep", "49:showLastEdited",
                                                   "49:startInstance 12"}));
}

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
