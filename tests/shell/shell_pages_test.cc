// The page navigator: current page and function, the stored last function,
// visibility, per-page rows, returns, reloads after an auto test, and the
// high-voltage outputs around page 4.
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "tests/shell/shell_fixture.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/loop/zline_function.h"
#include "measure/supply/clamp_function.h"
#include "measure/supply/ures_function.h"
#include "measure/visual/visual_function.h"
#include "measure/power/power_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"

namespace shell_test {
namespace {

class ShowPageTest : public ShellTest {
 protected:
  // The host is made after the base SetUp because it needs the application created there, and
  // before any AddPage because pages join the host grid only if it exists. The page timer also
  // needs the host window to run on.
  void SetUp() override {
    ShellTest::SetUp();
    MakeHost();
  }
};

// One switch from a page to another and the state expected after it. Functions are given as slot
// numbers, so 3 is the slot of kRisoPage.
struct SwitchCase {
  PageId before;
  PageId shown;
  int function;       // CurrentFunction afterwards
  int lastFunction;   // SettingID 33 afterwards
  bool timerTrait;    // the shown page's traits start the page timer
  bool pageTimer;     // window timer 1032 running afterwards
};

// WithParamInterface adds GetParam to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class ShowPageSwitchTest : public ShowPageTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(ShowPageSwitchTest, SetsFunctionLastFunctionAndPageTimer) {
  const SwitchCase c = GetParam();
  AddPage(c.before);
  // Only the shown page gets the trait, so a running timer can come from no other page.
  AddPage(c.shown, {.startsPageTimerOnShow = c.timerTrait});
  ShowPage(c.before);
  ShowPage(c.shown);
  EXPECT_EQ(CurrentPageId.load(), c.shown);
  EXPECT_EQ(PageSlot(CurrentFunction.load()), c.function);
  // The setting is stored by a writer, so the helper waits for it to finish before reading. A
  // plain read could still see the old value.
  EXPECT_EQ(LastFunctionSetting(), c.lastFunction);
  EXPECT_EQ(PageTimerRunning(), c.pageTimer);
}

// The first row goes from page 3 to the save menu: function and stored value stay 3, and the timer
// stays off although the trait asks for it. From the save menu to page 1 both become 1, and the
// same trait starts the timer.
INSTANTIATE_TEST_SUITE_P(
    Switches, ShowPageSwitchTest,
    // A page that is no measurement function's is shown without the
    // function's on-show actions, whatever its traits.
    testing::Values(SwitchCase{kRisoPage, kSaveCustomerMenuPage, 3, 3, true, false},  // save page keeps the function
                    SwitchCase{kRisoPage, kRecallMenuPage, 3, 3, true, false},  // recall
                    SwitchCase{kRisoPage, kMainMenuPage, 3, 3, true, false},  // main menu
                    SwitchCase{kRisoPage, kAutoMenuPage, 3, 3, true, false},  // auto tests never change it
                    SwitchCase{kRisoPage, kVisualInspectionPage, 50, 50, false, false},
                    SwitchCase{kSaveCustomerMenuPage, kRpe2WirePage, 1, 1, true, true},
                    SwitchCase{kSaveCustomerMenuPage, kHvPage, 4, 4, false, false},
                    SwitchCase{kSaveCustomerMenuPage, kPowerPage, 5, 5, false, false},
                    SwitchCase{kSaveCustomerMenuPage, kClampPage, 6, 6, true, true},
                    SwitchCase{kSaveCustomerMenuPage, kRcdPage, 8, 8, false, false},
                    SwitchCase{kSaveCustomerMenuPage, kLeakagePage, 11, 11, false, false},
                    SwitchCase{kSaveCustomerMenuPage, kPhasePage, 12, 12, true, true}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores and must be unique. The two slots
      // give names such as "From3To50", so a second row with the same pair of pages would clash.
      return "From" + std::to_string(PageSlot(info.param.before)) + "To" + std::to_string(PageSlot(info.param.shown));
    });

TEST_F(ShowPageTest, CollapsesThePreviousPageAndShowsTheNewOne) {
  auto one = AddPage(kRpe2WirePage);
  auto menu = AddPage(kMainMenuPage);
  ShowPage(kRpe2WirePage);
  EXPECT_TRUE(one->IsShown());
  ShowPage(kMainMenuPage);
  EXPECT_TRUE(menu->IsShown());
  EXPECT_FALSE(one->IsVisible());
  EXPECT_EQ(CurrentPage(), menu);
}

TEST_F(ShowPageTest, ReshownPageStaysVisibleAndRunsItsHooksAgain) {
  auto page = AddPage(kRisoPage);
  RecordHooks(kRisoPage);
  ShowPage(kRisoPage);
  ShowPage(kRisoPage);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(log_->Count("3:enter"), 2);
  EXPECT_EQ(log_->Count("3:show"), 2);
  // The second ShowPage treats the page as both the old and the new one: it is left once and then
  // entered again, and must not end up collapsed by its own leaving.
  EXPECT_EQ(log_->Count("3:leave"), 1) << "showing the shown page leaves it once";
}

TEST_F(ShowPageTest, EmptySlotBecomesTheCurrentIdWithNothingShown) {
  auto menu = AddPage(kMainMenuPage);
  ShowPage(kMainMenuPage);
  // No page was added to this slot. The switch goes by id alone, so the id and the function change
  // and the old page is collapsed even though there is nothing to show.
  ShowPage(kRpe4WirePage);
  EXPECT_EQ(CurrentPageId.load(), kRpe4WirePage);
  EXPECT_EQ(CurrentFunction.load(), kRpe4WirePage);
  EXPECT_EQ(CurrentPage(), nullptr);
  EXPECT_FALSE(menu->IsVisible());
}

TEST_F(ShowPageTest, ReturnKeepsTheResultAndTheFunction) {
  AddPage(kRpe2WirePage);
  AddPage(kRisoPage);
  AddPage(kSaveCustomerMenuPage);
  RecordHooks(kRpe2WirePage);
  ShowPage(kRisoPage);
  ShowPage(kSaveCustomerMenuPage);
  // While this flag is set, a switch from the save menu counts as a return. The page returned to
  // is deliberately not the current function: page 1 is shown while the function and the stored
  // value stay 3, which an ordinary switch would have made 1.
  ReturningToFunctionPage = true;
  ShowPage(kRpe2WirePage);
  ReturningToFunctionPage = false;
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage);
  EXPECT_EQ(CurrentFunction.load(), kRisoPage);
  EXPECT_EQ(LastFunctionSetting(), 3);
  EXPECT_FALSE(PageTimerRunning());
  EXPECT_EQ(log_->Count("1:enter"), 0);
  EXPECT_EQ(log_->Count("1:show"), 0);
  // "always" is the note of OnPageShowing, which runs on a return too; "enter" and "show" do not.
  EXPECT_EQ(log_->Count("1:always"), 1);
}

TEST_F(ShowPageTest, ReturnFromTheMainMenuRunsTheOnShowActions) {
  AddPage(kRpe2WirePage, {.startsPageTimerOnShow = true});
  AddPage(kMainMenuPage);
  RecordHooks(kRpe2WirePage);
  ShowPage(kMainMenuPage);
  // The same flag acts differently when the main menu is the page being left: function, stored
  // value, timer and "show" follow as in an ordinary switch, and only "enter" is still left out.
  ReturningToFunctionPage = true;
  ShowPage(kRpe2WirePage);
  ReturningToFunctionPage = false;
  EXPECT_EQ(CurrentFunction.load(), kRpe2WirePage);
  EXPECT_EQ(LastFunctionSetting(), 1);
  EXPECT_TRUE(PageTimerRunning());
  EXPECT_EQ(log_->Count("1:enter"), 0);
  EXPECT_EQ(log_->Count("1:show"), 1);
}

TEST_F(ShowPageTest, ReturnRunsOnlyThePagesReturnStep) {
  AddPage(kUresPage);
  AddPage(kSaveCustomerMenuPage);
  ShowPage(kSaveCustomerMenuPage);
  RecordHooks(kUresPage);
  log_->calls.clear();
  ReturningToFunctionPage = true;
  ShowPage(kUresPage);
  ReturningToFunctionPage = false;
  // The whole list is compared, so any further member called during the return, such as "enter" or
  // "show", would fail the test.
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"7:always", "7:returned"}));

  // From the main menu it is an ordinary show, without the return step.
  AddPage(kMainMenuPage);
  ShowPage(kMainMenuPage);
  // Going to the main menu left page 7 and noted that, so the log is emptied to count only the
  // second return.
  log_->calls.clear();
  ReturningToFunctionPage = true;
  ShowPage(kUresPage);
  ReturningToFunctionPage = false;
  EXPECT_EQ(log_->Count("7:returned"), 0);
  EXPECT_EQ(log_->Count("7:show"), 1);
}

TEST_F(ShowPageTest, EntryCollapsesTheAutoLabel) {
  auto page = AddPage(kRpe4WirePage);
  ShowPage(kRpe4WirePage);
  EXPECT_FALSE(page->FindElement(u"MeasurementAUTOLabel")->IsVisible());
  // Entry alone hides the AUTO label. The AUTOComplete button is hidden only together with a
  // reload, and no reload flag was set here.
  EXPECT_TRUE(page->FindElement(u"AUTOComplete")->IsVisible()) << "no reload was due";
}

TEST_F(ShowPageTest, ReloadWaitsUntilTheAutoTestEnds) {
  auto page = AddPage(kRpe4WirePage);
  AddPage(kSaveCustomerMenuPage);
  RecordHooks(kRpe4WirePage);
  // Marks the page's parameters as due for reloading. An auto run puts the reload off without
  // losing it: the flag is still 1 after the first show, and the first show outside the run
  // reloads once and clears it to 0.
  PageReloadFlags[kRpe4WirePage] = 1;
  AutoRunMode = true;
  ShowPage(kRpe4WirePage);
  EXPECT_EQ(log_->Count("2:enter"), 1) << "the result is reset in an auto test too";
  EXPECT_EQ(log_->Count("2:reload"), 0);
  EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 1);
  EXPECT_TRUE(page->FindElement(u"AUTOComplete")->IsVisible());

  AutoRunMode = false;
  // Leaves the page so that the next ShowPage is a real entry with the auto run over.
  ShowPage(kSaveCustomerMenuPage);
  ShowPage(kRpe4WirePage);
  EXPECT_EQ(log_->Count("2:reload"), 1);
  EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 0);
  EXPECT_FALSE(page->FindElement(u"AUTOComplete")->IsVisible());
  // Two shows give two calls but only one reload, so this step runs on each entry whether or not
  // the parameters were reloaded.
  EXPECT_EQ(log_->Count("2:afterReload"), 2);
}

TEST_F(ShowPageTest, EditModeAlsoHoldsTheReload) {
  AddPage(kVisualInspectionPage);
  RecordHooks(kVisualInspectionPage);
  PageReloadFlags[kVisualInspectionPage] = 1;
  AutoEditMode = true;
  ShowPage(kVisualInspectionPage);
  EXPECT_EQ(log_->Count("50:reload"), 0);
  // The flag stays set, so the reload is still due for a later show outside the editor.
  EXPECT_EQ(PageReloadFlags[kVisualInspectionPage].load(), 1);
}

TEST_F(ShowPageTest, AutoMenuStoresNothingInRunMode) {
  // The settings writer is skipped in the auto modes, so even the auto-test
  // menu's own "last function" never reaches the database.
  AddPage(kAutoMenuPage);
  AddPage(kRisoPage);
  ShowPage(kRisoPage);
  AutoRunMode = true;
  ShowPage(kAutoMenuPage);
  AutoRunMode = false;
  // The 3 was stored by the insulation page before the run mode was set. Finding it unchanged
  // shows that the auto menu wrote nothing over it.
  EXPECT_EQ(LastFunctionSetting(), 3);
  EXPECT_EQ(CurrentFunction.load(), kRisoPage);
}

TEST_F(ShowPageTest, HvOutputsIdleOnEnteringPageFourAndLowOnLeaving) {
  AddPage(kHvPage, {.drivesHvOutputs = true});
  AddPage(kRpe2WirePage);
  // Both pins start at the opposite of their idle levels, so each check needs a real write: 69
  // goes from 0 to 1 and 55 from 1 to 0. Leaving then takes both to 0.
  platform::SetPinLevel(69, 0);
  platform::SetPinLevel(55, 1);
  ShowPage(kHvPage);
  EXPECT_EQ(platform::GetPinLevel(69), 1);
  EXPECT_EQ(platform::GetPinLevel(55), 0);

  platform::SetPinLevel(55, 1);  // as a running HV test leaves them
  ShowPage(kRpe2WirePage);
  EXPECT_EQ(platform::GetPinLevel(69), 0);
  EXPECT_EQ(platform::GetPinLevel(55), 0);
}

TEST_F(ShowPageTest, CeddkHardwareLeavesTheHvPinsAlone) {
  platform::SetCeddkHardware(true);
  AddPage(kHvPage, {.drivesHvOutputs = true});
  AddPage(kRpe2WirePage);
  // These levels match neither the idle pair (1, 0) nor the pair after leaving (0, 0), so a write
  // on entry or on leaving would show in the final check.
  platform::SetPinLevel(69, 0);
  platform::SetPinLevel(55, 1);
  ShowPage(kHvPage);
  ShowPage(kRpe2WirePage);
  EXPECT_EQ(platform::GetPinLevel(69), 0);
  EXPECT_EQ(platform::GetPinLevel(55), 1);
}

TEST_F(ShowPageTest, LoopPageHoldsTheSharedPortWhileShown) {
  AddPage(kLoopPage, {.sharesPrinterPort = true});
  AddPage(kSaveCustomerMenuPage);
  ShowPage(kLoopPage);
  EXPECT_EQ(SharedPortUse.load(), 1);
  // Leaving must give the port back; the count returns to 0 although the save menu has no port
  // trait of its own.
  ShowPage(kSaveCustomerMenuPage);
  EXPECT_EQ(SharedPortUse.load(), 0);
}

TEST_F(ShowPageTest, RunFlagsFollowThePage) {
  AddPage(kRpe2WirePage, {.endsRunOnShow = true});
  AddPage(kClampPage, {.startsPageTimerOnShow = true, .clearsRunningOnShow = true});
  // Set before both switches to tell the two traits apart. endsRunOnShow sets RunEnded and leaves
  // this flag alone, while the clamp page's clearsRunningOnShow clears it. The clamp page does not
  // end the run, and its show turns RunEnded back to false.
  instrument::Run().MeasurementRunning = true;
  ShowPage(kRpe2WirePage);
  EXPECT_TRUE(instrument::Run().RunEnded);
  EXPECT_TRUE(instrument::Run().MeasurementRunning) << "page 1 leaves the running flag";
  ShowPage(kClampPage);
  EXPECT_FALSE(instrument::Run().RunEnded);
  EXPECT_FALSE(instrument::Run().MeasurementRunning);
}

TEST_F(ShowPageTest, SwitchesFromSeveralThreadsEndOnOnePage) {
  std::vector<Ref<UserControl>> pages;
  for (PageId id : {kRpe2WirePage, kRpe4WirePage, kRisoPage, kSaveCustomerMenuPage}) pages.push_back(AddPage(id));
  std::vector<std::thread> threads;
  for (PageId id : {kRpe2WirePage, kRpe4WirePage, kRisoPage, kSaveCustomerMenuPage}) {
    // The id is captured by value, since the loop variable changes while the threads are running.
    threads.emplace_back([id] {
      for (int i = 0; i < 50; ++i) ShowPage(id);
    });
  }
  // All 200 switches must be over before anything is read. Which page comes last is left to
  // chance, so the checks ask only for agreement: one visible page, and a current page that
  // matches the current id.
  for (auto& t : threads) t.join();
  int visible = 0;
  for (auto& p : pages) visible += p->IsVisible();
  EXPECT_EQ(visible, 1) << "exactly one page stays visible";
  EXPECT_EQ(CurrentPage(), GetPage(CurrentPageId.load()));
}

}  // namespace
}  // namespace shell_test
