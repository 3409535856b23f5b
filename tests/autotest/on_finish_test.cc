/*
 * Drives the finish page over rows written straight into AUTOTest and AUTOStep, then reads back
 * its texts, page changes, sounds and warnings. A test inserts its rows first and then calls
 * ShowLastEditedTest, which loads the row whose LAST_EDIT is set; what the page shows and where
 * its taps lead follow from that loaded test. Leaving or opening a page shows up in the shared
 * CurrentPageId, so the fixture starts it on this page and tests put it back before a second exit.
 * The step descriptions are also checked without a page.
 */
#include <string>

#include "autotest/edit_rules.h"
#include "platform/core/clock.h"
#include "platform/ui/resources.h"
#include "shell/auto_run.h"
#include "shell/program_flags.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/autotest/edit_fixture.h"
#include "tests/support/store_support.h"
#include "measure/continuity/rpe4wire_function.h"

namespace autotest_test {
namespace {

class OnFinishTest : public EditPagesTest {
 protected:
  // A fatal assertion in the base SetUp only returns from that function; the macro stops here too,
  // before finish_ is used.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditPagesTest::SetUp());
    finish_->SetVisibility(Visibility::Visible);
    // Tests of refused taps expect CurrentPageId to stay on this page, which proves something only
    // if it starts here.
    SetCurrentPage(AUTOOnFinish::kPageId);
    CurrentPageId = AUTOOnFinish::kPageId;
  }
  // A test whose slot i holds a step of types[i].
  static void AddTestOfTypes(int id, const std::vector<int>& types, int lastEdit) {
    // The test begins with no steps, so that its slots are filled only by the loop below.
    AddTest(id, "T" + std::to_string(id), 0, lastEdit);
    for (std::size_t i = 0; i < types.size(); ++i) {
      // The step's ID is assigned by the database, and the next statement finds it as MAX(ID).
      // Each insert must therefore be followed by its own update before another step is added.
      ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (?, ?, 0, -999)",
                    {types[i], id});
      // A column name can't be bound as a parameter, so it is built into the text: i = 0 fills
      // TEST1_ID, i = 7 fills TEST8_ID.
      ExecNarrowSql("UPDATE AUTOTest SET TEST" + std::to_string(i + 1) +
                        "_ID = (SELECT MAX(ID) FROM AUTOStep) WHERE ID = ?",
                    {id});
    }
  }
  // A block's runs: "text@size" for each, "" text for an empty run.
  static Strings Runs(const Ref<platform::ui::TextBlock>& block) {
    Strings out;
    for (std::size_t i = 0; i < block->InlineCount(); ++i) {
      const auto run = block->InlineAt(i);
      // An empty run gives "" without its size, so the expectations don't depend on the font of
      // text nobody sees.
      out.push_back(Utf8(run->Text()) + (run->Text().empty() ? "" : "@" + std::to_string(int(run->FontSize()))));
    }
    return out;
  }
};

TEST_F(OnFinishTest, PageWithoutAnElementFailsAndKeepsTheOtherHandlers) {
  EXPECT_EQ(finish_->BindElements(), platform::S_OK);
  auto source = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml, 103);
  ASSERT_TRUE(source);
  std::string xaml(source->bytes);
  const auto at = xaml.find("<TextBlock x:Name=\"Step8Text\"");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the element's start through its closing "/>"; the 2 is the length of that mark. With
  // the element at 100 and "/>" at 150, 52 characters go.
  xaml.erase(at, xaml.find("/>", at) + 2 - at);
  // The damaged copy gets its own number, so resource 103 stays whole for the other tests.
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 293, xaml, "Broken.xaml");
  auto page = std::make_shared<AUTOOnFinish>();
  ASSERT_EQ(page->Attach(std::make_shared<platform::ui::ControlBase>(u"BrokenPage")), platform::S_OK);
  ASSERT_EQ(app_->LoadXaml(platform::ui::XamlSource{2, platform::ui::ProgramModule(), u"SLWE_XAML", 293}, *page),
            platform::S_OK);
  EXPECT_EQ(page->OnLoaded(), static_cast<platform::HResult>(0x80004005));
  // Step8Text belongs to slot 6, the seventh step. Its text is missing, yet the button of the same
  // slot still has its one click handler.
  EXPECT_FALSE(page->SlotText(6));
  EXPECT_EQ(page->SlotButton(6)->Click().Count(), 1u);
  EXPECT_EQ(page->SelectedSlot(), 0);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, 293);
}

TEST_F(OnFinishTest, SlotsAreShownOnTheirPairsWithNumbersAndDescriptions) {
  // Slots 0 to 5 sit on the elements of their own number, while the last pair is crossed: type 12
  // in slot 6 is drawn on Step8, type 10 in slot 7 on Step7.
  AddTestOfTypes(1, {2, 9, 3, 4, 5, 6, 12, 10}, 1);
  finish_->ShowLastEditedTest();
  EXPECT_EQ(Utf8(finish_->NameTextBox()->Content()), "T1");
  // The seventh step sits on Step8, the eighth on Step7.
  auto named = [&](const char16_t* name) { return finish_->FindName<platform::ui::RadioButton>(name); };
  auto text = [&](const char16_t* name) { return finish_->FindName<platform::ui::TextBlock>(name); };
  EXPECT_EQ(Utf8(named(u"Step8Button")->Text()), "7");
  EXPECT_EQ(Utf8(named(u"Step7Button")->Text()), "8");
  EXPECT_EQ(Utf8(named(u"Step6Button")->Text()), "6");
  // A description is spread over runs of falling size, 36, 26 and 24. Parts that a type doesn't
  // use stay as empty runs, so the block holds four in each case here.
  EXPECT_EQ(Runs(text(u"Step1Text")), (Strings{"R@36", "PE-4WIRE@26", " 25A@24", ""}));
  EXPECT_EQ(Runs(text(u"Step2Text")), (Strings{"Z@36", "", "", ""}));
  EXPECT_EQ(Runs(text(u"Step8Text")), (Strings{"PHASE@36", "SEQ@26", "", ""}));
  EXPECT_EQ(Runs(text(u"Step7Text")), (Strings{"R@36", "A@26", "", ""}));
  // Drawn again, each block still holds its four runs.
  finish_->RefreshSteps();
  EXPECT_EQ(Runs(text(u"Step1Text")), (Strings{"R@36", "PE-4WIRE@26", " 25A@24", ""}));
}

TEST(EditRules, StepDescriptionsByType) {
  struct Case {
    int type;
    std::array<const char16_t*, 3> runs;
  };
  // Types 50 and 0 have no description: all three parts come back empty.
  const Case cases[] = {
      {1, {u"R", u"PE-2WIRE", u""}}, {3, {u"M\u03A9", u"", u""}}, {4, {u"DIELECTRIC", u"", u""}},
      {6, {u"I", u"CLAMP", u""}},    {7, {u"U", u"RES", u""}},     {8, {u"RCD", u"", u""}},
      {11, {u"LEAK", u"", u""}},     {50, {u"", u"", u""}},        {0, {u"", u"", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto d = DescribeStepType(c.type);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], c.runs[i]);
  }
}

TEST_F(OnFinishTest, EmptySlotTapSetsTheUsedCountToTheFirstFreeSlotAndOpensTheStepPage) {
  AddTestOfTypes(1, {1, 1, 2}, 1);
  finish_->ShowLastEditedTest();
  // The button of slot 6 (Step8) is tapped: the next step goes to slot 3.
  ASSERT_TRUE(Click(finish_->SlotButton(6)));
  EXPECT_EQ(finish_->SelectedSlot(), 6);
  // Slots 0, 1 and 2 are taken, so the count becomes 3, while the selected slot stays the tapped
  // one, 6.
  EXPECT_EQ(finish_->Test()->GetUsedCount(), 3);
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  // Compares pointers: the step page works on the same test object, not on a second copy loaded
  // from the store.
  EXPECT_EQ(select_->Test(), finish_->Test());
}

TEST_F(OnFinishTest, StepTapLoadsTheStepForEditingBeforeItsPageIsShown) {
  AddTestOfTypes(1, {2}, 1);
  PageId shownAtLoad = kNoPage;
  bool editable = false;
  std::shared_ptr<AutoStep> loaded;
  // The callback runs inside the tap and notes which page is current at that moment. Finding the
  // finish page there, and the measurement page only after the tap, proves that loading comes
  // first.
  WatchLoads(kRpe4WirePage, [&](std::shared_ptr<AutoStep> step, bool e) {
    shownAtLoad = CurrentPageId.load();
    editable = e;
    loaded = std::move(step);
  });
  finish_->ShowLastEditedTest();
  ASSERT_TRUE(Click(finish_->SlotButton(0)));
  EXPECT_EQ(shownAtLoad, AUTOOnFinish::kPageId);
  EXPECT_TRUE(editable);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Id(), finish_->Test()->GetStepId(0));
  EXPECT_EQ(loaded->AutoTestId(), 1);
  EXPECT_EQ(CurrentPageId.load(), kRpe4WirePage);
}

TEST_F(OnFinishTest, VisualInspectionStepShowsItsNumberOnlyAndItsTapDoesNothing) {
  AddTestOfTypes(1, {50}, 1);
  finish_->ShowLastEditedTest();
  EXPECT_EQ(Utf8(finish_->SlotButton(0)->Text()), "1");
  EXPECT_EQ(Utf8(finish_->SlotText(0)->Text()), "");
  finish_->OpenStep(0);
  EXPECT_EQ(CurrentPageId.load(), AUTOOnFinish::kPageId);
}

TEST_F(OnFinishTest, WithoutAMarkedTestNothingIsShownAndTapsAreRefused) {
  // The test has two steps but no mark, so the page loads nothing, even though a row exists.
  AddTestOfTypes(1, {1, 2}, 0);
  finish_->ShowLastEditedTest();
  EXPECT_FALSE(finish_->Test());
  EXPECT_EQ(Utf8(finish_->NameTextBox()->Content()), "");
  for (int slot = 0; slot < kAutoTestSlots; ++slot) EXPECT_EQ(Utf8(finish_->SlotButton(slot)->Text()), "");
  finish_->OpenStep(0);
  finish_->OpenStep(5);
  // One sound per call: slot 0, filled in the table, and slot 5, empty there, are refused alike
  // because no test is loaded.
  EXPECT_EQ(Sounds(), (Strings{"disabled", "disabled"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOOnFinish::kPageId);
}

TEST_F(OnFinishTest, ExitLeadsToTheAutoMenuUntilTheTestWasShownThenToTheTestList) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  AddTestOfTypes(1, {1}, 1);
  // The marked test is already stored but not yet shown, so exit still leads to the menu.
  // ShowLastEditedTest is what sets OpenedFromList and changes the target.
  finish_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);

  finish_->ShowLastEditedTest();
  EXPECT_TRUE(finish_->OpenedFromList());
  // The first exit left the id on the menu; it is put back so that the next exit is seen to move
  // it.
  CurrentPageId = AUTOOnFinish::kPageId;
  finish_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), ProgramList::kPageId);
  EXPECT_EQ(Utf8(list_->NameTextBox()->Content()), "T1");

  // The page was opened from the list, but the list would now be empty, so exit is refused with a
  // warning and the page stays.
  ExecNarrowSql("DELETE FROM AUTOTest");
  CurrentPageId = AUTOOnFinish::kPageId;
  finish_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), AUTOOnFinish::kPageId);
  EXPECT_EQ(Warning(), "NO AUTO TESTS");
}

TEST_F(OnFinishTest, PictureOfAFullTestAndOfOneWithEmptySlots) {
  AddTestOfTypes(1, {2, 9, 3, 4, 5, 6, 12, 10}, 1);
  finish_->ShowLastEditedTest();
  Snap("auto-on-finish-full");
  // The first test loses its mark before the second is added, leaving test 2 as the only marked
  // one for the next drawing.
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = 0");
  AddTestOfTypes(2, {1, 7, 11}, 1);
  finish_->ShowLastEditedTest();
  Snap("auto-on-finish-three");
}

}  // namespace
}  // namespace autotest_test
