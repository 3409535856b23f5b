/*
 * Drives the AUTO menu through its lists of tests, steps and runs and checks what the page then
 * shows. A typical test seeds the database, sets a mode flag, calls PrepareShow and compares rows,
 * header, position text, sounds or the current page id. The flag has to be set before a list is
 * loaded, because it decides which tests are listed. Some tests pass a handmade entry to
 * FillStepRow instead, to see how one step type or verdict is drawn without loading a list. Hold
 * timing runs on a virtual clock.
 */
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/registration.h"
#include "controls/qwerty.h"
#include "measure/continuity/rpe2wire_step_params.h"
#include "measure/continuity/rpe4wire_step_params.h"
#include "measure/earth/ra_step_params.h"
#include "measure/loop/zline_step_params.h"
#include "measure/supply/leak_step_params.h"
#include "platform/core/clock.h"
#include "platform/ui/render.h"
#include "platform/ui/resources.h"
#include "shell/auto_steps.h"
#include "shell/brushes.h"
#include "shell/keyboard_input.h"
#include "shell/shell_page.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/autotest/auto_menu_fixture.h"
#include "tests/support/store_support.h"
#include "tests/support/ui_support.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/loop/zline_function.h"
#include "measure/supply/leak_function.h"

namespace autotest_test {
namespace {

using Strings = std::vector<std::string>;

// 0 stands for a row without a fill brush. It cannot be mistaken for an expected colour, as those
// are opaque ARGB values that start with FF.
std::uint32_t FillOf(const AutoMenuElements::TestRow& row) { return row.fill->Fill() ? row.fill->Fill()->Color() : 0; }

// The keyboard is not put into the host window. That is enough where its text serves as the
// filter; the Enter test adds it to the grid itself, because it needs it visible.
Ref<QWERTY> MakeKeyboard() {
  Ref<UserControl> c;
  EXPECT_EQ(CreateControl(u"QWERTY", &c), platform::S_OK);
  return std::dynamic_pointer_cast<QWERTY>(c);
}

// ---- Elements ---------------------------------------------------------------------

TEST_F(AutoMenuTest, CompletePageBindsAllNinetyElements) {
  EXPECT_EQ(menu_->BindElements(), platform::S_OK);
  EXPECT_EQ(menu_->Elements().BoundCount(), 90);
}

TEST_F(AutoMenuTest, PageWithoutAutoExecuteBackBindsTheOtherElementsAndFails) {
  auto source = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml, 102);
  ASSERT_TRUE(source) << "the AUTO menu's XAML is not compiled in";
  std::string xaml(source->bytes);
  const auto at = xaml.find("<Button x:Name=\"AutoExecuteBack\"");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the start of the tag through the first "/>" after it, the 2 being the length of
  // "/>". This relies on the button being a self-closing element.
  xaml.erase(at, xaml.find("/>", at) + 2 - at);
  constexpr std::uint16_t kBrokenXaml = 291;
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, kBrokenXaml, xaml, "AUTOMenuBroken.xaml");
  auto page = std::make_shared<UserControl>();
  ASSERT_EQ(page->Attach(std::make_shared<platform::ui::ControlBase>(u"AUTOMenuBroken")), platform::S_OK);
  ASSERT_EQ(app_->LoadXaml(platform::ui::XamlSource{2, platform::ui::ProgramModule(), u"SLWE_XAML", kBrokenXaml}, *page),
            platform::S_OK)
      << platform::ui::LastLoadError();

  AutoMenuElements elements;
  // 0x80004005 is E_FAIL. Binding fails as a whole but still fills the other members: 89 of 90 are
  // bound. A caller therefore has to test the result and cannot infer success from filled members.
  EXPECT_EQ(BindAutoMenuElements(*page, elements), static_cast<platform::HResult>(0x80004005));
  EXPECT_EQ(elements.BoundCount(), 89);
  EXPECT_FALSE(elements.autoExecuteBack);
  EXPECT_TRUE(elements.autoCreateAddSteps);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kBrokenXaml);
}

// ---- The test list ------------------------------------------------------------------

TEST_F(AutoMenuTest, RunModeListsOnlyTestsWithStepsWithTheirProgress) {
  AddTest(1, "ALPHA", 2);
  AddTest(2, "EMPTY", 0);
  AddTest(3, "GAMMA", 3, /*lastEdit=*/1);
  // An open run of ALPHA with one passed and one failed step; its saved run
  // does not count.
  ExecNarrowSql("INSERT INTO Measurement (Measurement_ID, Measurement_Type, AUTO_TEST_ID, AUTO_TEST_SAVED) "
                "VALUES (100, 49, 1, 0), (101, 49, 1, 1)");
  // Progress adds the passed and failed steps of the unsaved run: 1 + 1 of 2 gives "2 /2" for
  // ALPHA. GAMMA has no run and shows "0 /3".
  ExecNarrowSql("INSERT INTO AUTOTESTResults (NAME, ALL_STEPS_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, Measurement_ID) "
                "VALUES ('A', 2, 1, 1, 100), ('B', 2, 0, 0, 101)");
  AutoRunMode = true;

  ASSERT_TRUE(menu_->PrepareShow());
  // The row number is the test's id, not its place in the list, hence 003 on the second row. GAMMA
  // is selected because its LAST_EDIT is 1, which makes the position "2 / 2 ".
  EXPECT_EQ(TestRows(), (Strings{"001|ALPHA|2 /2", "003|GAMMA|0 /3"}));
  EXPECT_EQ(Description(), "2 / 2 ");
  EXPECT_EQ(menu_->ShownTestId(), 3);
  EXPECT_EQ(Header(), "RUN TESTS");
  const AutoMenuElements& e = menu_->Elements();
  EXPECT_EQ(Utf8(e.enterAutoTest->Content()), "ENTER");
  EXPECT_EQ(Utf8(e.newAutoTestInstance->Content()), "NEW");
  EXPECT_TRUE(e.executeTestPanel->IsVisible());
  EXPECT_FALSE(e.createTestPanel->IsVisible());
  EXPECT_FALSE(e.autoExecuteBack->IsVisible());
  EXPECT_FALSE(e.newAutoTestInstance->IsVisible());
}

TEST_F(AutoMenuTest, RunModeWithoutTestsWarnsAndRefuses) {
  AddTest(1, "EMPTY", 0);
  AutoRunMode = true;
  // The one test has no steps, so the run list is empty and the page refuses to show. -999 is the
  // id reported while no test is selected.
  EXPECT_FALSE(menu_->PrepareShow());
  EXPECT_TRUE(warning_->IsVisible());
  EXPECT_EQ(Utf8(warning_->MessageText()->Text()), "NO TESTS");
  EXPECT_EQ(Description(), "0 / 0 ");
  EXPECT_EQ(menu_->ShownTestId(), -999);
}

TEST_F(AutoMenuTest, EditModeListsEveryTestAndShowsNamesAsTheyAre) {
  // The percent signs would be garbled if the name were used as a format string, and the quote in
  // O'NEIL would end an SQL literal. A NULL name shows as "error.", and a test without steps is
  // listed here, unlike in run mode.
  AddTest(1, "50%d %s", 1);
  AddNamelessTest(2);
  AddTest(3, "O'NEIL", 0);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  EXPECT_EQ(TestRows(), (Strings{"001|50%d %s|", "002|error.|", "003|O'NEIL|"}));
  EXPECT_EQ(Header(), "EDIT TESTS");
  EXPECT_TRUE(menu_->Elements().createTestPanel->IsVisible());
  EXPECT_FALSE(menu_->Elements().executeTestPanel->IsVisible());
}

TEST_F(AutoMenuTest, RowsAreFilledWithTheSharedBrushes) {
  // i == 2 marks the second test as last edited, which selects it: its row gets the orange fill
  // and its neighbours the pale one. With three tests the fourth row stays hidden.
  for (int i = 1; i <= 3; ++i) AddTest(i, "T" + std::to_string(i), 1, i == 2);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  const auto& rows = menu_->Elements().tests;
  EXPECT_EQ(FillOf(rows[0]), 0xFFF0F8FFu);
  EXPECT_EQ(FillOf(rows[1]), 0xFFD25A32u);
  EXPECT_EQ(FillOf(rows[2]), 0xFFF0F8FFu);
  EXPECT_EQ(menu_->Elements().description->Foreground()->Color(), 0xFFFFFFFFu);
  EXPECT_EQ(rows[1].mainLeft->Foreground()->Color(), 0xFF000000u);
  EXPECT_FALSE(rows[3].grid->IsVisible());
}

TEST_F(AutoMenuTest, FilterIsABoundPrefixMatch) {
  AddTest(1, "ALPHA", 1);
  AddTest(2, "ALTO", 0);
  AddTest(3, "O'NEIL", 1);
  AddTest(4, "A%", 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  Ref<QWERTY> keyboard = MakeKeyboard();
  ASSERT_TRUE(keyboard);
  menu_->SetSharedKeyboard(keyboard);

  struct Case {
    std::u16string filter;
    bool runMode;
    Strings rows;
  };
  const Case cases[] = {
      {u"AL", false, {"001|ALPHA|", "002|ALTO|"}},
      {u"AL", true, {"001|ALPHA|0 /1"}},
      {u"O'", false, {"003|O'NEIL|"}},
      // "%" matches itself, not any text.
      {u"A%", false, {"004|A%|"}},
  };
  for (const Case& c : cases) {
    AutoRunMode = c.runMode;
    AutoEditMode = !c.runMode;
    keyboard->SetTextBeforeCaret(c.filter);
    // The flags change between loads without another PrepareShow, so LoadTestList has to read mode
    // and filter afresh. ALTO matches "AL" in both modes but drops out of the run list because it
    // has no steps.
    EXPECT_TRUE(menu_->LoadTestList());
    EXPECT_EQ(TestRows(), c.rows) << Utf8(c.filter) << (c.runMode ? " in run mode" : " in edit mode");
  }
  EXPECT_FALSE(warning_->IsVisible());
}

TEST_F(AutoMenuTest, FilterThatMatchesNothingFallsBackToTheWholeList) {
  AddTest(1, "ALPHA", 1);
  AddTest(2, "BETA", 0);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  Ref<QWERTY> keyboard = MakeKeyboard();
  menu_->SetSharedKeyboard(keyboard);
  keyboard->SetTextBeforeCaret(u"ZZ");

  // The load still returns true when the filter matches nothing, so a caller cannot tell from the
  // result that the filter was dropped; the warning is the sign of it.
  EXPECT_TRUE(menu_->LoadTestList());
  EXPECT_EQ(TestRows(), (Strings{"001|ALPHA|", "002|BETA|"}));
  EXPECT_EQ(Utf8(warning_->MessageText()->Text()), "NOT found sploh");
  const auto entries = menu_->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Utf8(entries[1].indexText), "001");

  // In run mode the fallback keeps to the tests with steps.
  AutoEditMode = false;
  AutoRunMode = true;
  EXPECT_TRUE(menu_->LoadTestList());
  EXPECT_EQ(TestRows(), (Strings{"001|ALPHA|"}));
}

// ---- Moves, keys and taps ---------------------------------------------------------

TEST_F(AutoMenuTest, RefusedMoveSoundsDisabledAndDrawsNothing) {
  AddTest(1, "ONE", 1);
  AddTest(2, "TWO", 1, 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  Sounds();
  // A marker text that survives if the refused move leaves the page undrawn. TWO is marked as last
  // edited, so the selection starts on the last row and cannot go further down.
  menu_->Elements().description->SetText(u"unchanged");

  EXPECT_FALSE(menu_->DrawTestList(kMoveNext));
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  EXPECT_EQ(Description(), "unchanged");

  menu_->SelectPrevious();
  EXPECT_EQ(Sounds(), (Strings{"click"}));
  EXPECT_EQ(Position(), 1);
  EXPECT_EQ(menu_->ShownTestId(), 1);
}

TEST_F(AutoMenuTest, KeyboardArrowsMoveAndEnterIsRefused) {
  for (int i = 1; i <= 3; ++i) AddTest(i, "T" + std::to_string(i), 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  Sounds();

  // No test is marked, so the selection starts at 1. Two downs and one up lead to 3 and then 2,
  // with one click for each move.
  Scan({kScanDown, kScanDown});
  EXPECT_EQ(Position(), 3);
  Scan({kScanUp});
  EXPECT_EQ(Position(), 2);
  EXPECT_EQ(Sounds(), (Strings{"click", "click", "click"}));

  // Enter with the keyboard hidden, and with it shown: the refusal only.
  Scan({kScanEnter});
  Ref<QWERTY> keyboard = MakeKeyboard();
  hostGrid_->AddChild(keyboard);
  keyboard->SetVisibility(Visibility::Visible);
  menu_->SetSharedKeyboard(keyboard);
  Scan({kScanEnter});
  EXPECT_EQ(Sounds(), (Strings{"disabled", "disabled"}));
  EXPECT_EQ(Position(), 2);
}

TEST_F(AutoMenuTest, TapOnAnotherRowMovesRowByRow) {
  for (int i = 1; i <= 6; ++i) AddTest(i, "T" + std::to_string(i), 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  Sounds();

  // A tap is carried out as single moves: row 1 to row 3 is two moves and so two clicks, and the
  // same on the way back. A direct jump would sound once.
  ASSERT_TRUE(Click(menu_->Elements().tests[2].button));
  EXPECT_EQ(Position(), 3);
  EXPECT_EQ(Sounds(), (Strings{"click", "click"}));
  ASSERT_TRUE(Click(menu_->Elements().tests[0].button));
  EXPECT_EQ(Position(), 1);
  EXPECT_EQ(Sounds(), (Strings{"click", "click"}));
}

TEST_F(AutoMenuTest, HoldingTheDownArrowPagesOnTheClock) {
  for (int i = 1; i <= 20; ++i) AddTest(i, "T" + std::to_string(i), 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  platform::VirtualClock clock;

  // The press itself moves one row, 1 to 2. The first tick comes at 450 ms and later ones 250 ms
  // apart, each moving four rows: 6, 10, 14. Advancing by 449 and then 1 pins down the first
  // delay.
  menu_->OnArrowPressed(menu_->Elements().moveDownTest);
  EXPECT_EQ(Position(), 2);
  clock.Advance(449);
  EXPECT_EQ(Position(), 2);
  clock.Advance(1);
  EXPECT_EQ(Position(), 6);
  clock.Advance(250);
  EXPECT_EQ(Position(), 10);
  clock.Advance(250);
  EXPECT_EQ(Position(), 14);
  menu_->OnArrowReleased();
  clock.Advance(2000);
  EXPECT_EQ(Position(), 14);
  EXPECT_FALSE(menu_->HoldActive());
}

TEST_F(AutoMenuTest, HoldNearTheEndMovesSinglyThenRefuses) {
  for (int i = 1; i <= 5; ++i) AddTest(i, "T" + std::to_string(i), 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  platform::VirtualClock clock;
  Sounds();

  // From row 2 of 5 a page of four rows would reach 6, past the end, so the ticks move one row
  // instead. The press and three ticks make four clicks. At row 5 each tick is refused with a
  // sound, and the hold lasts until the release.
  menu_->OnArrowPressed(menu_->Elements().moveDownTest);
  clock.Advance(451);  // 2 -> 3
  clock.Advance(250);  // -> 4
  clock.Advance(250);  // -> 5, the last
  EXPECT_EQ(Position(), 5);
  clock.Advance(250);
  clock.Advance(250);
  EXPECT_EQ(Position(), 5);
  EXPECT_EQ(Sounds(), (Strings{"click", "click", "click", "click", "disabled", "disabled"}));
  menu_->OnArrowReleased();
}

TEST_F(AutoMenuTest, HidingThePageOrLoadingAListEndsAHold) {
  // A hold whose release is lost (the page left while the arrow is held)
  // kept paging every 250 ms and left the arrows dead.
  for (int i = 1; i <= 20; ++i) AddTest(i, "T" + std::to_string(i), 1);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  platform::VirtualClock clock;

  menu_->OnArrowPressed(menu_->Elements().moveDownTest);
  menu_->OnHide();
  clock.Advance(2000);
  EXPECT_EQ(Position(), 2);
  EXPECT_FALSE(menu_->HoldActive());

  // That this press moves at all, from 2 to 3, shows that the hold ended by OnHide left no state
  // behind. The list is then loaded while this second press is still held.
  menu_->OnArrowPressed(menu_->Elements().moveDownTest);
  EXPECT_EQ(Position(), 3);
  // The load places the list afresh (no test marked: the first); no tick
  // moves it afterwards.
  ASSERT_TRUE(menu_->LoadTestList());
  clock.Advance(2000);
  EXPECT_FALSE(menu_->HoldActive());
  EXPECT_EQ(Position(), 1);
}

// ---- EXIT ----------------------------------------------------------------------------

TEST_F(AutoMenuTest, ExitInRunMode) {
  AddTest(1, "ALPHA", 2);
  AutoRunMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  // ShowTestHeader works on the test given here, so this call has to come first. It switches to
  // the step view and puts the test's name into the header.
  menu_->SetCurrentTest(LoadAutoTestById(1));
  menu_->ShowTestHeader();
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
  EXPECT_EQ(Header(), "STEPS: ALPHA");

  // Step list: back to the test list.
  EXPECT_TRUE(menu_->OnExitKeyPressed());
  EXPECT_EQ(menu_->View(), AUTOMenu::kTestView);
  EXPECT_EQ(Header(), "RUN TESTS");
  EXPECT_TRUE(menu_->Elements().testGrid->IsVisible());
  EXPECT_FALSE(menu_->Elements().autoExecuteBack->IsVisible());

  // Run list: the same.
  menu_->LoadInstanceList();
  EXPECT_EQ(menu_->View(), AUTOMenu::kInstanceView);
  menu_->OnExitKeyPressed();
  EXPECT_EQ(menu_->View(), AUTOMenu::kTestView);
  // EXIT goes up one level per press, and the run mode flag stays set until the test list itself
  // is left.
  EXPECT_TRUE(AutoRunMode);

  // Test list: the run mode ends on the BootScreen.
  menu_->OnExitKeyPressed();
  EXPECT_FALSE(AutoRunMode);
  // No BootScreen page is made for this test; the page id alone shows where EXIT led.
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage);
}

TEST_F(AutoMenuTest, ExitInEditMode) {
  AddTest(1, "ALPHA", 2);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetCurrentTest(LoadAutoTestById(1));

  menu_->ShowTestHeader();
  menu_->OnExitKeyPressed();
  EXPECT_EQ(menu_->View(), AUTOMenu::kTestView);
  EXPECT_EQ(Header(), "EDIT TESTS");
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);

  // A run list in edit mode: EXIT does nothing.
  menu_->LoadInstanceList();
  menu_->OnExitKeyPressed();
  EXPECT_EQ(menu_->View(), AUTOMenu::kInstanceView);
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);

  // EXIT does not leave the run list in edit mode, so the test list is loaded directly to get back
  // to it. From there EXIT leads to the main menu, where run mode goes to the BootScreen.
  ASSERT_TRUE(menu_->LoadTestList());
  menu_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);
}

// ---- The step list --------------------------------------------------------------------

TEST_F(AutoMenuTest, StepListSelectsTheLastEditedStepAndMarksTheSelection) {
  AddTest(1, "ALPHA", 5);
  const int fourth = SelectInt("SELECT ID FROM AUTOStep WHERE AUTO_TEST_ID = 1 ORDER BY ID LIMIT 1 OFFSET 3");
  ExecNarrowSql("UPDATE AUTOStep SET LAST_EDIT = 1 WHERE ID = ?", {fourth});
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetCurrentTest(LoadAutoTestById(1));
  menu_->LoadSteps();

  // The window skips two steps and selects the second of its rows: 2 + 2 = 4, the fourth step, as
  // the position text "4 / 5 " says.
  EXPECT_EQ(menu_->Window(), (ListWindow{2, 2}));
  EXPECT_EQ(StepIndexes(), (Strings{"03", "04", "05"}));
  EXPECT_EQ(Description(), "4 / 5 ");
  EXPECT_EQ(menu_->GetCurrentStepId(), fourth);
  EXPECT_FALSE(menu_->Elements().testGrid->IsVisible());

  // Moving the selection also moves the mark in the database: the fifth step gains LAST_EDIT and
  // the fourth loses it, so that a single step stays marked.
  menu_->SelectNext();
  const int fifth = SelectInt("SELECT MAX(ID) FROM AUTOStep WHERE AUTO_TEST_ID = 1");
  EXPECT_EQ(menu_->GetCurrentStepId(), fifth);
  EXPECT_EQ(testing_support::Rows("SELECT ID FROM AUTOStep WHERE LAST_EDIT = 1"), (Strings{std::to_string(fifth)}));
}

TEST_F(AutoMenuTest, ShowLastEditedOpensTheMarkedTestsSteps) {
  AddTest(1, "ALPHA", 1);
  AddTest(2, "BETA", 2, 1);
  AutoEditMode = true;
  // Takes the place of PrepareShow here: it picks BETA, the test whose LAST_EDIT is 1, and
  // ShowTestHeader then opens its steps.
  menu_->LoadLastEditedTest();
  menu_->ShowTestHeader();
  EXPECT_EQ(menu_->ShownTestId(), 2);
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
  EXPECT_EQ(Header(), "STEPS: BETA");
  EXPECT_EQ(StepIndexes(), (Strings{"01", "02"}));
}

TEST_F(AutoMenuTest, TestWithoutStepsWarns) {
  AddTest(1, "EMPTY", 0);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetCurrentTest(LoadAutoTestById(1));
  Sounds();
  menu_->LoadSteps();
  EXPECT_EQ(Utf8(warning_->MessageText()->Text()), "NO STEPS");
  EXPECT_EQ(StepIndexes(), Strings{});
  EXPECT_EQ(Description(), "0 / 0 ");
}

TEST_F(AutoMenuTest, StepRowGetsItsTenRunsAndTitle) {
  AddTest(1, "ALPHA", 1, 0, /*type=*/kRisoPage);
  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetCurrentTest(LoadAutoTestById(1));
  // Cleared first, so that the 1 read at the end comes from drawing the row.
  PageReloadFlags[kRisoPage] = 0;
  menu_->LoadSteps();
  menu_->LoadSteps();  // a second draw replaces the runs, never appends

  const AutoMenuElements::StepRow& row = menu_->Elements().steps[0];
  // No RISO page is made in this test, so the title comes from the step type and the language
  // texts, while the limit stays empty.
  EXPECT_EQ(Utf8(row.main->Text()), "RISO");
  // Six, two and two make the ten runs. Had the second load appended its own, the counts would be
  // 12, 4 and 4.
  ASSERT_EQ(row.sub->InlineCount(), 6u);
  ASSERT_EQ(row.limit->InlineCount(), 2u);
  ASSERT_EQ(row.result->InlineCount(), 2u);
  const double sub[] = {22, 16, 22, 16, 22, 16};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(row.sub->InlineAt(i)->FontSize(), sub[i]) << "run " << i + 1;
  EXPECT_EQ(row.limit->InlineAt(0)->FontSize(), 36);
  EXPECT_EQ(row.limit->InlineAt(1)->FontSize(), 26);
  EXPECT_EQ(row.result->InlineAt(0)->FontSize(), 36);
  EXPECT_EQ(row.result->InlineAt(1)->FontSize(), 26);
  EXPECT_EQ(Utf8(row.limit->Text()), "");
  EXPECT_EQ(row.sub->Foreground()->Color(), 0xFF000000u);
  // The row handed the step to its page: that page reads its own settings
  // again when it is next shown outside the AUTO modes.
  EXPECT_EQ(PageReloadFlags[kRisoPage].load(), 1);
}

TEST_F(AutoMenuTest, StepOfAnUnknownTypeKeepsTheRowsTitleAndImages) {
  // The row starts with leftovers. For a type without a title the result text is cleared and the
  // runs are rebuilt, but title and images stay, so a caller cannot count on FillStepRow to wipe a
  // row.
  const AutoMenuElements::StepRow& row = menu_->Elements().steps[0];
  row.main->SetText(u"OLD");
  row.ok->SetVisibility(Visibility::Visible);
  row.result->SetText(u"stale");
  for (int type : {13, 49, 99}) {
    AUTOMenu::DbEntry entry;
    entry.id = 5;
    entry.testId = 1;
    entry.type = type;
    menu_->FillStepRow(row.main, row.limit, row.result, row.sub, row.mehNotOk, row.mehOk, row.notOk, row.ok, entry);
    EXPECT_EQ(Utf8(row.main->Text()), "OLD") << "type " << type;
    EXPECT_TRUE(row.ok->IsVisible()) << "type " << type;
    EXPECT_EQ(Utf8(row.result->Text()), "") << "type " << type;
    EXPECT_EQ(row.sub->InlineCount(), 6u);
  }
}

TEST_F(AutoMenuTest, TitleTextByStepType) {
  // The numbers are step types, not text ids: type 5 takes its title from text 9 and type 50 from
  // text 346.
  const std::pair<int, std::string> cases[] = {{1, "RPE 2-WIRE"}, {2, "RPE 4-WIRE"}, {5, "POWER"}, {50, "VISUAL"}};
  const AutoMenuElements::StepRow& row = menu_->Elements().steps[1];
  for (const auto& [type, title] : cases) {
    AUTOMenu::DbEntry entry;
    entry.type = type;
    menu_->FillStepRow(row.main, row.limit, row.result, row.sub, row.mehNotOk, row.mehOk, row.notOk, row.ok, entry);
    EXPECT_EQ(Utf8(row.main->Text()), title) << "type " << type;
  }
}

TEST_F(AutoMenuTest, StepRowShowsItsStoredResultThroughItsPage) {
  // The earth resistance page writes its row itself: its summary, and the
  // stored result in the verdict's colour with the verdict's one image.
  ASSERT_TRUE(AddPage(kRaPage, u"RAMeasurement"));
  const AutoMenuElements::StepRow& row = menu_->Elements().steps[0];
  // hasResult decides whether the result is drawn at all. With 0, the "0.52" and the verdict in
  // the entry have no effect on the row.
  auto fill = [&](int verdict, int hasResult) {
    AUTOMenu::DbEntry entry;
    entry.id = 7;
    entry.testId = 1;
    entry.type = 10;
    entry.hasResult = hasResult;
    entry.resultText = u"0.52";
    entry.verdict = verdict;
    menu_->FillStepRow(row.main, row.limit, row.result, row.sub, row.mehNotOk, row.mehOk, row.notOk, row.ok, entry);
  };
  // Collects each visible image, so one left over from the case before would show up as an extra
  // name.
  auto shownImages = [&] {
    Strings shown;
    if (row.ok->IsVisible()) shown.push_back("Ok");
    if (row.notOk->IsVisible()) shown.push_back("notOk");
    if (row.mehOk->IsVisible()) shown.push_back("MehOk");
    if (row.mehNotOk->IsVisible()) shown.push_back("MehNotOk");
    return shown;
  };
  auto colour = [](const Ref<platform::ui::Run>& run) { return run->Foreground() ? run->Foreground()->Color() : 0u; };

  struct Case {
    int verdict;
    std::uint32_t colour;  // 0: none set, the style's colour
    Strings images;
  };
  // Verdict 0 is a fail in red and 1 a pass in green. 2 and 3 share one orange and differ in their
  // image, and 4 shows the result text without a colour or image.
  const Case cases[] = {
      {0, 0xFFFF0000u, {"notOk"}},   {1, 0xFF008000u, {"Ok"}},      {2, 0xFFD25A32u, {"MehNotOk"}},
      {3, 0xFFD25A32u, {"MehOk"}},   {4, 0u, {}},
  };
  AutoRunMode = true;
  for (const Case& c : cases) {
    fill(c.verdict, 1);
    EXPECT_EQ(Utf8(row.result->Text()), "0.52") << "verdict " << c.verdict;
    EXPECT_EQ(colour(row.result->InlineAt(0)), c.colour) << "verdict " << c.verdict;
    EXPECT_EQ(colour(row.result->InlineAt(1)), c.colour) << "verdict " << c.verdict;
    EXPECT_EQ(shownImages(), c.images) << "verdict " << c.verdict;
    EXPECT_EQ(Utf8(row.limit->Text()), "");
  }
  EXPECT_EQ(Utf8(row.main->Text()), "T7");
  EXPECT_NE(Utf8(row.sub->Text()).find(':'), std::string::npos) << Utf8(row.sub->Text());

  // A step not measured yet: its title and summary, no result, no image.
  fill(1, 0);
  EXPECT_EQ(Utf8(row.result->Text()), "");
  EXPECT_EQ(shownImages(), Strings{});

  // Edit mode blanks the result line whatever the entry holds.
  AutoRunMode = false;
  AutoEditMode = true;
  fill(1, 1);
  EXPECT_EQ(Utf8(row.result->Text()), "");
  EXPECT_EQ(shownImages(), Strings{});
}

// Two steps of one type: each row shows its own step's summary, and the
// page is left with the parameters of the lower row, the last one drawn.
TEST_F(AutoMenuTest, TwoStepsOfOneTypeShowTheirOwnSummariesAndLeaveThePageWithTheLower) {
  Ref<UserControl> ra = AddPage(kRaPage, u"RAMeasurement");
  ASSERT_TRUE(ra);
  AddTest(1, "ALPHA", 2, 0, /*type=*/kRaPage);
  // Read in id order, so that ids[0] belongs to the upper row and ids[1] to the lower.
  const std::vector<int> ids = [] {
    std::vector<int> v;
    Statement st(ResultsDatabase(), "SELECT ID FROM AUTOStep WHERE AUTO_TEST_ID = 1 ORDER BY ID");
    while (st.Step()) v.push_back(st.ColumnInt(0));
    return v;
  }();
  ASSERT_EQ(ids.size(), 2u);
  AutoStep(ids[0], kRaPage, 1).WriteParams(RaStepParams{.nominalCurrent = 1});  // 30 mA
  AutoStep(ids[1], kRaPage, 1).WriteParams(RaStepParams{.nominalCurrent = 6});  // 650 mA

  AutoEditMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  menu_->SetCurrentTest(LoadAutoTestById(1));
  menu_->LoadSteps();
  const auto& rows = menu_->Elements().steps;
  // One page object serves both rows. The upper row has to receive its summary before the lower
  // step is handed to the page, or both would read 650 mA.
  EXPECT_EQ(Utf8(rows[0].sub->Text()), "I\u0394N:30 mA");
  EXPECT_EQ(Utf8(rows[1].sub->Text()), "I\u0394N:650 mA");
  const std::optional<AutoStepParams> held = std::dynamic_pointer_cast<MeasurementPage>(ra)->CurrentStepParams();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Get<RaStepParams>().nominalCurrent, 6) << "the page is left with the lower row's step";
}

// The RPE pages summarised a step of a stored limit type outside 0-2 in the
// standard limit's format, and the loop page one outside 0-4 in the OFF
// format: a value that chooses the format and is not in the table gives an
// empty summary.
TEST_F(AutoMenuTest, AStoredValueOutsideThePagesTableGivesAnEmptySummary) {
  struct Case {
    const char* what;
    PageId page;
    const char16_t* className;
    AutoStepParams params;
  };
  const Case cases[] = {
      {"RPE 2-wire, limit type 3", kRpe2WirePage, u"Rpe2WireUI",
       Rpe2WireStepParams{.testCurrent = 1, .mode = 0, .limitType = 3}},
      {"RPE 4-wire, limit type 3", kRpe4WirePage, u"Rpe4WireUI", Rpe4WireStepParams{.mode = 0, .limitType = 3}},
      {"loop, limit type 5", kLoopPage, u"ZlineLoopUI", LoopStepParams{.mode = 5, .limitType = 5}},
      {"leakage, mode 17", kLeakagePage, u"LeakCurrent", LeakStepParams{.mode = 17, .selection = 0}},
  };
  const AutoMenuElements::StepRow& row = menu_->Elements().steps[0];
  AutoEditMode = true;
  for (const Case& c : cases) {
    ASSERT_TRUE(AddPage(c.page, c.className)) << c.what;
    // The type comes from the parameter struct itself, so the inserted step and the parameters
    // written to it agree. PageAtSlot turns the number back into the page id.
    const int type = AutoStepParamsType(c.params);
    ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (?, 1, 0, -999)", {type});
    const int id = SelectInt("SELECT MAX(ID) FROM AUTOStep");
    AutoStep(id, PageAtSlot(type), 1).Write(c.params);
    AUTOMenu::DbEntry entry;
    // The entry names the step but holds no parameters; the summary has to come from what was
    // stored under this id.
    entry.id = id;
    entry.testId = 1;
    entry.type = type;
    menu_->FillStepRow(row.main, row.limit, row.result, row.sub, row.mehNotOk, row.mehOk, row.notOk, row.ok, entry);
    EXPECT_EQ(Utf8(row.sub->Text()), "") << c.what;
  }
}

TEST_F(AutoMenuTest, VerdictBrushesOfTheResultView) {
  const AutoStepHooks hooks = AutoMenuStepHooks();
  ASSERT_TRUE(hooks.resultBrush);
  // These numbers run one higher than the verdict of a step row: red is 1 here and 0 there, green
  // is 2 here and 1 there. A row's verdict passed on unchanged would colour a pass red. For 4
  // there is no brush, so a caller has to allow for null.
  EXPECT_EQ(hooks.resultBrush(1)->Color(), 0xFFFF0000u);
  EXPECT_EQ(hooks.resultBrush(2)->Color(), 0xFF008000u) << "a pass readable on the pale row";
  EXPECT_EQ(hooks.resultBrush(3)->Color(), 0xFFD25A32u);
  EXPECT_FALSE(hooks.resultBrush(4));
}

// ---- Pictures ---------------------------------------------------------------------------

TEST_F(AutoMenuTest, PictureOfTheRunModeTestListAndAStepList) {
  AddTest(1, "ALPHA", 2);
  AddTest(2, "BETA 50%", 3, 1);
  AddTest(3, "GAMMA", 1);
  AddTest(4, "DELTA", 4);
  AddTest(5, "EPSILON", 2);
  AutoRunMode = true;
  ASSERT_TRUE(menu_->PrepareShow());
  // The test fails if a picture cannot be made or written; how it looks is not compared with
  // anything.
  Snap("auto-menu-tests");
  // DELTA has four steps, more than the three rows the step list shows at a time for a test of
  // five, so this picture has a window onto a longer list.
  menu_->SetCurrentTest(LoadAutoTestById(4));
  menu_->ShowTestHeader();
  Snap("auto-menu-steps");
}

}  // namespace
}  // namespace autotest_test
