/*
 * Checks the page on which steps are added to an auto test. ShowForTest hands it a test loaded
 * from the store, from which it draws the name, the step count and a badge per function button.
 * Choosing a function opens that function's measurement page, and completing the step there stores
 * it and comes back here. Enter, End and Exit all lead to the auto menu, which opens on the marked
 * test, but only Enter checks for steps and moves the mark. The badge and free-slot rules are
 * tested on their own at the end.
 */
#include <string>

#include "autotest/edit_rules.h"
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

class SelectStepTest : public EditPagesTest {
 protected:
  // Makes the page both visible and current, as the checks for refused actions expect
  // CurrentPageId not to have moved from here.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditPagesTest::SetUp());
    select_->SetVisibility(Visibility::Visible);
    SetCurrentPage(AUTOSelectStep::kPageId);
    CurrentPageId = AUTOSelectStep::kPageId;
  }
  // Every function button's badge, "" for none, in the buttons' order.
  Strings Badges() const {
    // The order is that of FunctionButtons(): type 1 comes first, type 2 second, type 8 eighth and
    // type 50 last.
    Strings out;
    for (const auto& b : AUTOSelectStep::FunctionButtons()) out.push_back(Utf8(select_->FunctionButtonOf(b.type)->Text()));
    return out;
  }
  std::string StepsText() const { return Utf8(select_->StepsText()->Text()); }
  // Reads the test as stored at this moment, so its steps must be inserted before the call.
  static std::shared_ptr<AutoTest> Load(int id) { return LoadAutoTestById(id); }
  // The slot counts from 0 while the columns count from 1: slot 0 fills TEST1_ID. MAX(ID) finds
  // the step just inserted, so nothing may be inserted between the two statements.
  static void AddStepOfType(int testId, int slot, int type) {
    ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (?, ?, 0, -999)",
                  {type, testId});
    ExecNarrowSql("UPDATE AUTOTest SET TEST" + std::to_string(slot + 1) + "_ID = (SELECT MAX(ID) FROM AUTOStep) WHERE ID = ?",
                  {testId});
  }
};

TEST_F(SelectStepTest, CompletePageBindsAndShowsTheTestsCountsAndBadges) {
  EXPECT_EQ(select_->BindElements(), platform::S_OK);
  AddTest(4, "MIX", 0);
  AddStepOfType(4, 0, 1);
  AddStepOfType(4, 1, 1);
  AddStepOfType(4, 2, 8);
  select_->ShowForTest(Load(4));
  EXPECT_EQ(Utf8(select_->NameTextBox()->Text()), "TEST 004");
  EXPECT_EQ(Utf8(select_->NameTextBox()->Content()), "MIX");
  EXPECT_EQ(StepsText(), "STEPS: 3/8");
  // Two steps of type 1 give "2" on the first button and one of type 8 gives "1" on the eighth;
  // buttons without steps stay blank.
  EXPECT_EQ(Badges(), (Strings{"2", "", "", "", "", "", "", "1", "", "", "", "", ""}));
  // Drawn again, the counts are not added twice.
  select_->ShowStepCounts();
  EXPECT_EQ(Badges(), (Strings{"2", "", "", "", "", "", "", "1", "", "", "", "", ""}));
}

TEST_F(SelectStepTest, StoredTypesOutsideTheFunctionsAreNotCounted) {
  AddTest(1, "ODD", 0);
  // The counts are indexed by type, so 99 and -5 must be skipped before they are used as an index.
  // Of the three steps only the one of type 50 is counted.
  AddStepOfType(1, 0, 99);
  AddStepOfType(1, 1, -5);
  AddStepOfType(1, 2, 50);
  select_->ShowForTest(Load(1));
  const StepTypeCounts counts = select_->Counts();
  int total = 0;
  for (int c : counts) total += c;
  EXPECT_EQ(total, 1);
  EXPECT_EQ(counts[50], 1);
  EXPECT_EQ(Badges().back(), "1");
}

TEST_F(SelectStepTest, FunctionButtonCreatesAStepOnItsPageAndCompleteAddsIt) {
  AddTest(3, "NEW", 0, /*lastEdit=*/1);
  select_->ShowForTest(Load(3));
  // The constant names the page to open and also the step type: the row stored below has TYPE 2.
  ASSERT_TRUE(Click(select_->FunctionButtonOf(kRpe4WirePage)));
  EXPECT_EQ(CurrentPageId.load(), kRpe4WirePage);
  auto complete = GetPage(kRpe4WirePage)->FindName<platform::ui::Button>(u"AUTOComplete");
  ASSERT_TRUE(complete);
  EXPECT_EQ(Utf8(complete->Content()), "COMPLETE");
  EXPECT_TRUE(complete->IsVisible());

  // Enter on the page while a test is built completes the step.
  PageAs<MeasurementPage>(kRpe4WirePage)->CompleteAutoStep();
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  EXPECT_EQ(StepsText(), "STEPS: 1/8");
  EXPECT_EQ(Badges()[1], "1");
  // Rows without a type are left out here, so only real steps are compared.
  const Strings steps = testing_support::Rows("SELECT ID, TYPE, PRIORITY, AUTO_TEST_ID FROM AUTOStep WHERE TYPE IS NOT NULL");
  ASSERT_EQ(steps.size(), 1u);
  // The database assigns the id, so the expected texts are built from it. With id 7 the step reads
  // "7|2|-999|3", and the test's first slot holds 7 with the other seven at -1.
  const std::string id = steps[0].substr(0, steps[0].find('|'));
  EXPECT_EQ(steps[0], id + "|2|-999|3");
  EXPECT_EQ(Slots(3), (Strings{id + "|-1|-1|-1|-1|-1|-1|-1"}));
}

TEST_F(SelectStepTest, WithEightStepsEveryFunctionButtonOnlyWarns) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  AddTest(1, "FULL", 8);
  select_->ShowForTest(Load(1));
  for (const auto& b : AUTOSelectStep::FunctionButtons()) {
    SCOPED_TRACE(Utf8(b.button));
    // Clears the previous refusal, so that each button has to raise its own warning.
    ClearMessage();
    select_->ChooseFunction(b.type);
    EXPECT_EQ(Warning(), "MAX STEPS:  8");
    EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  }
  // Calls the adding step directly, past the refused buttons: the limit holds there too, and no
  // ninth row appears.
  select_->AddChosenStep();
  EXPECT_EQ(testing_support::Rows("SELECT COUNT(*) FROM AUTOStep WHERE TYPE IS NOT NULL"), (Strings{"8"}));
}

TEST_F(SelectStepTest, WithoutATestNothingIsAddedAndTheDisabledSoundPlays) {
  // ShowForTest was not called, so the page has no test. Choosing, adding and Enter are each
  // refused, with one sound apiece.
  select_->ChooseFunction(kRpe2WirePage);
  select_->AddChosenStep();
  select_->OnEnterKey();
  EXPECT_EQ(Sounds(), (Strings{"disabled", "disabled", "disabled"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  EXPECT_EQ(testing_support::Rows("SELECT ID, TYPE, AUTO_TEST_ID, PRIORITY FROM AUTOStep WHERE TYPE IS NOT NULL"), Strings{});
}

TEST_F(SelectStepTest, EnterRefusesAnEmptyTestWhileEndAndExitLeaveUnchecked) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  AddTest(1, "EMPTY", 0);
  // The mark is on another test than the one shown, which makes it visible below which of the two
  // the menu opens.
  AddTest(2, "OTHER", 1, /*lastEdit=*/1);
  select_->ShowForTest(Load(1));
  select_->OnEnterKeyTyped();
  EXPECT_EQ(Warning(), "NO STEP");
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);

  ClearMessage();
  // End leaves although the test is empty, and doesn't move the mark: the menu shows OTHER, not
  // EMPTY.
  ASSERT_TRUE(Click(select_->EndButton()));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(Header(), "STEPS: OTHER");
  // End moved to the menu, so both are set back before Exit is tried.
  SetCurrentPage(AUTOSelectStep::kPageId);
  CurrentPageId = AUTOSelectStep::kPageId;
  select_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
}

TEST_F(SelectStepTest, EnterWithStepsMarksTheTestAndOpensItsSteps) {
  AddTest(1, "ALPHA", 2);
  AddTest(2, "OTHER", 1, /*lastEdit=*/1);
  select_->ShowForTest(Load(1));
  select_->OnEnterKeyTyped();
  // Enter sets the mark on the shown test and takes it from the other. The menu follows the mark,
  // hence the header with ALPHA.
  EXPECT_EQ(Tests(), (Strings{"1|ALPHA|1", "2|OTHER|0"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(Header(), "STEPS: ALPHA");
  EXPECT_EQ(StepIndexes(), (Strings{"01", "02"}));
}

TEST_F(SelectStepTest, RenamingFromTheNameButtonComesBackWithTheSameSteps) {
  AddTest(1, "ALPHA", 2, /*lastEdit=*/1);
  select_->ShowForTest(Load(1));
  ASSERT_TRUE(Click(select_->NameTextBox()));
  EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
  EXPECT_EQ(name_->Mode(), 8);
  EXPECT_EQ(Utf8(name_->NameTextBox()->Text()), "TEST 001 ALPHA");
  EXPECT_EQ(Utf8(name_->GetQwertyKeyboard()->GetText()), "ALPHA");
  // The keyboard opens holding the old name, so it is emptied before the new one is typed.
  name_->GetQwertyKeyboard()->ClearTarget();
  Type(u"OMEGA");
  name_->OnEnter(nullptr, {});
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  EXPECT_EQ(Utf8(select_->NameTextBox()->Content()), "OMEGA");
  EXPECT_EQ(StepsText(), "STEPS: 2/8");
  // The same row is renamed: the id and the mark stay, and no second test appears.
  EXPECT_EQ(Tests(), (Strings{"1|OMEGA|1"}));
}

// ---- Rules ---------------------------------------------------------------------------

TEST(EditRules, BadgeTexts) {
  struct Case {
    int count;
    const char16_t* text;
  };
  // A count of zero gives an empty text rather than "0", which leaves the button without a number.
  for (const Case& c : {Case{0, u""}, Case{1, u"1"}, Case{8, u"8"}}) EXPECT_EQ(StepBadgeText(c.count), c.text);
}

TEST(EditRules, FirstFreeSlotIsTheFirstMinusOne) {
  std::array<AutoTestSlot, kAutoTestSlots> slots{};
  // Slots 0 to 2 get the ids 10, 11 and 12; the others keep their default, which counts as free,
  // so the answer is 3.
  for (int i = 0; i < 3; ++i) slots[i] = AutoTestSlot{10 + i, 1, -999};
  EXPECT_EQ(FirstFreeSlot(slots), 3);
  // A slot marked empty otherwise is not the free one.
  slots[3].stepId = -7;
  EXPECT_EQ(FirstFreeSlot(slots), 4);
  // Turns every remaining -1 into -2. The slots then hold 10, 11, 12, -7 and four times -2, so
  // none is free and the result is -1.
  for (auto& s : slots) s.stepId = s.stepId == -1 ? -2 : s.stepId;
  EXPECT_EQ(FirstFreeSlot(slots), -1);
}

}  // namespace
}  // namespace autotest_test
