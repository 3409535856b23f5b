// AUTO-run stepping: the AUTO pages' openers with their refusals, and the
// hand-back after each measurement of a run.
#include "shell/auto_run.h"
#include "store/program_state.h"
#include "tests/shell/nav_fixture.h"

namespace nav_test {
namespace {

class AutoRunTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    for (PageId id : {1, 13, 42, 45, 46, 49, 50}) {
      AddPage(id);
      RecordRules(id);
    }
    ShowPage(13);
    log_->Clear();
  }
};

TEST_F(AutoRunTest, AutoMenuThatRefusesLeavesThePageAndClearsTheModes) {
  RecordRules(49, [](NavPage& p) { p.prepareCheckedAnswer = false; });
  AutoRunMode = true;
  AutoEditMode = true;
  OpenAutoMenu();
  EXPECT_EQ(CurrentPageId.load(), 13);
  EXPECT_FALSE(AutoRunMode);
  EXPECT_FALSE(AutoEditMode);

  RecordRules(49);
  AutoEditMode = true;
  OpenAutoMenu();
  EXPECT_EQ(CurrentPageId.load(), 49);
  EXPECT_TRUE(log_->Has("49:prepareChecked"));
  EXPECT_TRUE(AutoEditMode);
}

TEST_F(AutoRunTest, NamePageForEditOpensOnlyWhenItsModeIsAccepted) {
  RecordRules(42, [](NavPage& p) { p.setModeAnswer = false; });
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(CurrentPageId.load(), 13);

  RecordRules(42);
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(CurrentPageId.load(), 42);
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
  EXPECT_EQ(CurrentPageId.load(), 42);
}

TEST_F(AutoRunTest, ProgramListWithoutTestsShowsAMessageAndStays) {
  ShowProgramListEdit();
  EXPECT_EQ(CurrentPageId.load(), 13);
  EXPECT_EQ(Utf8(warning_->MessageText()->Text()), "NO AUTO TESTS");
  EXPECT_TRUE(warning_->IsVisible());
  EXPECT_TRUE(MessageShown);

  Exec("INSERT INTO AUTOTest (NAME) VALUES ('DAILY')");
  ShowProgramListEdit();
  EXPECT_EQ(CurrentPageId.load(), 46);
  EXPECT_TRUE(log_->Has("46:showForEdit"));
}

TEST_F(AutoRunTest, StepBuildingMovesBetweenTheStepListAndTheMenu) {
  ShowAutoSelectStep(nullptr);
  EXPECT_EQ(CurrentPageId.load(), 45);
  ShowPage(1);
  ReturnToAutoSelectStep();
  EXPECT_EQ(CurrentPageId.load(), 45);
  ShowAutoMenuLastEdited();
  EXPECT_EQ(CurrentPageId.load(), 49);
  StartAutoInstance(nullptr, 12);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"45:setAutoTest", "45:addChosenStep", "49:showLastEdited",
                                                   "49:startInstance 12"}));
}

TEST_F(AutoRunTest, EachStepIsSavedAndItsPageReleased) {
  for (PageId page : {1, 50, 13}) {
    ShowPage(page);
    log_->Clear();
    ContinueAutoTest(kAutoContinueDelayMs);
    EXPECT_EQ(AutoStepDelay.load(), kAutoContinueDelayMs);
    std::vector<std::string> expected{"49:saveStepResult"};
    if (page != 13) expected.push_back(std::to_string(page) + ":enableAfterStep");
    EXPECT_EQ(log_->calls, expected) << "page " << page;
  }
}

}  // namespace
}  // namespace nav_test
