// The page navigator: current page and function, the stored last function,
// visibility, per-page rows, returns, reloads after an auto test, and the
// high-voltage outputs around page 4.
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

class ShowPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeHost();
  }
};

struct SwitchCase {
  PageId before;
  PageId shown;
  int function;       // CurrentFunction afterwards
  int lastFunction;   // SettingID 33 afterwards
  bool timerTrait;    // the shown page's traits start the page timer
  bool pageTimer;     // window timer 1032 running afterwards
};

class ShowPageSwitchTest : public ShowPageTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(ShowPageSwitchTest, SetsFunctionLastFunctionAndPageTimer) {
  const SwitchCase c = GetParam();
  AddPage(c.before);
  AddPage(c.shown, {.startsPageTimerOnShow = c.timerTrait});
  ShowPage(c.before);
  ShowPage(c.shown);
  EXPECT_EQ(CurrentPageId.load(), c.shown);
  EXPECT_EQ(CurrentFunction.load(), c.function);
  EXPECT_EQ(LastFunctionSetting(), c.lastFunction);
  EXPECT_EQ(PageTimerRunning(), c.pageTimer);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ShowPageSwitchTest,
    // A page that is no measurement function's is shown without the
    // function's on-show actions, whatever its traits.
    testing::Values(SwitchCase{3, 13, 3, 3, true, false},  // save page keeps the function
                    SwitchCase{3, 17, 3, 3, true, false},  // recall
                    SwitchCase{3, 24, 3, 3, true, false},  // main menu
                    SwitchCase{3, 49, 3, 3, true, false},  // auto tests never change it
                    SwitchCase{3, 50, 50, 50, false, false},
                    SwitchCase{13, 1, 1, 1, true, true},
                    SwitchCase{13, 4, 4, 4, false, false},
                    SwitchCase{13, 5, 5, 5, false, false},
                    SwitchCase{13, 6, 6, 6, true, true},
                    SwitchCase{13, 8, 8, 8, false, false},
                    SwitchCase{13, 11, 11, 11, false, false},
                    SwitchCase{13, 12, 12, 12, true, true}),
    [](const auto& info) {
      return "From" + std::to_string(info.param.before) + "To" + std::to_string(info.param.shown);
    });

TEST_F(ShowPageTest, CollapsesThePreviousPageAndShowsTheNewOne) {
  auto one = AddPage(1);
  auto menu = AddPage(24);
  ShowPage(1);
  EXPECT_TRUE(one->IsShown());
  ShowPage(24);
  EXPECT_TRUE(menu->IsShown());
  EXPECT_FALSE(one->IsVisible());
  EXPECT_EQ(CurrentPage(), menu);
}

TEST_F(ShowPageTest, ReshownPageStaysVisibleAndRunsItsHooksAgain) {
  auto page = AddPage(3);
  RecordHooks(3);
  ShowPage(3);
  ShowPage(3);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(log_->Count("3:enter"), 2);
  EXPECT_EQ(log_->Count("3:show"), 2);
  EXPECT_EQ(log_->Count("3:leave"), 1) << "showing the shown page leaves it once";
}

TEST_F(ShowPageTest, EmptySlotBecomesTheCurrentIdWithNothingShown) {
  auto menu = AddPage(24);
  ShowPage(24);
  ShowPage(2);
  EXPECT_EQ(CurrentPageId.load(), 2);
  EXPECT_EQ(CurrentFunction.load(), 2);
  EXPECT_EQ(CurrentPage(), nullptr);
  EXPECT_FALSE(menu->IsVisible());
}

TEST_F(ShowPageTest, ReturnKeepsTheResultAndTheFunction) {
  AddPage(1);
  AddPage(3);
  AddPage(13);
  RecordHooks(1);
  ShowPage(3);
  ShowPage(13);
  ReturningToFunctionPage = true;
  ShowPage(1);
  ReturningToFunctionPage = false;
  EXPECT_EQ(CurrentPageId.load(), 1);
  EXPECT_EQ(CurrentFunction.load(), 3);
  EXPECT_EQ(LastFunctionSetting(), 3);
  EXPECT_FALSE(PageTimerRunning());
  EXPECT_EQ(log_->Count("1:enter"), 0);
  EXPECT_EQ(log_->Count("1:show"), 0);
  EXPECT_EQ(log_->Count("1:always"), 1);
}

TEST_F(ShowPageTest, ReturnFromTheMainMenuRunsTheOnShowActions) {
  AddPage(1, {.startsPageTimerOnShow = true});
  AddPage(24);
  RecordHooks(1);
  ShowPage(24);
  ReturningToFunctionPage = true;
  ShowPage(1);
  ReturningToFunctionPage = false;
  EXPECT_EQ(CurrentFunction.load(), 1);
  EXPECT_EQ(LastFunctionSetting(), 1);
  EXPECT_TRUE(PageTimerRunning());
  EXPECT_EQ(log_->Count("1:enter"), 0);
  EXPECT_EQ(log_->Count("1:show"), 1);
}

TEST_F(ShowPageTest, ReturnRunsOnlyThePagesReturnStep) {
  AddPage(7);
  AddPage(13);
  ShowPage(13);
  RecordHooks(7);
  log_->calls.clear();
  ReturningToFunctionPage = true;
  ShowPage(7);
  ReturningToFunctionPage = false;
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"7:always", "7:returned"}));

  // From the main menu it is an ordinary show, without the return step.
  AddPage(24);
  ShowPage(24);
  log_->calls.clear();
  ReturningToFunctionPage = true;
  ShowPage(7);
  ReturningToFunctionPage = false;
  EXPECT_EQ(log_->Count("7:returned"), 0);
  EXPECT_EQ(log_->Count("7:show"), 1);
}

TEST_F(ShowPageTest, EntryCollapsesTheAutoLabel) {
  auto page = AddPage(2);
  ShowPage(2);
  EXPECT_FALSE(page->FindElement(u"MeasurementAUTOLabel")->IsVisible());
  EXPECT_TRUE(page->FindElement(u"AUTOComplete")->IsVisible()) << "no reload was due";
}

TEST_F(ShowPageTest, ReloadWaitsUntilTheAutoTestEnds) {
  auto page = AddPage(2);
  AddPage(13);
  RecordHooks(2);
  PageReloadFlags[2] = 1;
  AutoRunMode = true;
  ShowPage(2);
  EXPECT_EQ(log_->Count("2:enter"), 1) << "the result is reset in an auto test too";
  EXPECT_EQ(log_->Count("2:reload"), 0);
  EXPECT_EQ(PageReloadFlags[2].load(), 1);
  EXPECT_TRUE(page->FindElement(u"AUTOComplete")->IsVisible());

  AutoRunMode = false;
  ShowPage(13);
  ShowPage(2);
  EXPECT_EQ(log_->Count("2:reload"), 1);
  EXPECT_EQ(PageReloadFlags[2].load(), 0);
  EXPECT_FALSE(page->FindElement(u"AUTOComplete")->IsVisible());
  EXPECT_EQ(log_->Count("2:afterReload"), 2);
}

TEST_F(ShowPageTest, EditModeAlsoHoldsTheReload) {
  AddPage(50);
  RecordHooks(50);
  PageReloadFlags[50] = 1;
  AutoEditMode = true;
  ShowPage(50);
  EXPECT_EQ(log_->Count("50:reload"), 0);
  EXPECT_EQ(PageReloadFlags[50].load(), 1);
}

TEST_F(ShowPageTest, AutoMenuStoresNothingInRunMode) {
  // The settings writer is skipped in the auto modes, so even the auto-test
  // menu's own "last function" never reaches the database.
  AddPage(49);
  AddPage(3);
  ShowPage(3);
  AutoRunMode = true;
  ShowPage(49);
  AutoRunMode = false;
  EXPECT_EQ(LastFunctionSetting(), 3);
  EXPECT_EQ(CurrentFunction.load(), 3);
}

TEST_F(ShowPageTest, HvOutputsIdleOnEnteringPageFourAndLowOnLeaving) {
  AddPage(4, {.drivesHvOutputs = true});
  AddPage(1);
  platform::SetPinLevel(69, 0);
  platform::SetPinLevel(55, 1);
  ShowPage(4);
  EXPECT_EQ(platform::GetPinLevel(69), 1);
  EXPECT_EQ(platform::GetPinLevel(55), 0);

  platform::SetPinLevel(55, 1);  // as a running HV test leaves them
  ShowPage(1);
  EXPECT_EQ(platform::GetPinLevel(69), 0);
  EXPECT_EQ(platform::GetPinLevel(55), 0);
}

TEST_F(ShowPageTest, CeddkHardwareLeavesTheHvPinsAlone) {
  platform::SetCeddkHardware(true);
  AddPage(4, {.drivesHvOutputs = true});
  AddPage(1);
  platform::SetPinLevel(69, 0);
  platform::SetPinLevel(55, 1);
  ShowPage(4);
  ShowPage(1);
  EXPECT_EQ(platform::GetPinLevel(69), 0);
  EXPECT_EQ(platform::GetPinLevel(55), 1);
}

TEST_F(ShowPageTest, LoopPageHoldsTheSharedPortWhileShown) {
  AddPage(9, {.sharesPrinterPort = true});
  AddPage(13);
  ShowPage(9);
  EXPECT_EQ(SharedPortUse.load(), 1);
  ShowPage(13);
  EXPECT_EQ(SharedPortUse.load(), 0);
}

TEST_F(ShowPageTest, RunFlagsFollowThePage) {
  AddPage(1, {.endsRunOnShow = true});
  AddPage(6, {.startsPageTimerOnShow = true, .clearsRunningOnShow = true});
  instrument::Run().MeasurementRunning = true;
  ShowPage(1);
  EXPECT_TRUE(instrument::Run().RunEnded);
  EXPECT_TRUE(instrument::Run().MeasurementRunning) << "page 1 leaves the running flag";
  ShowPage(6);
  EXPECT_FALSE(instrument::Run().RunEnded);
  EXPECT_FALSE(instrument::Run().MeasurementRunning);
}

TEST_F(ShowPageTest, SwitchesFromSeveralThreadsEndOnOnePage) {
  std::vector<Ref<UserControl>> pages;
  for (PageId id : {1, 2, 3, 13}) pages.push_back(AddPage(id));
  std::vector<std::thread> threads;
  for (PageId id : {1, 2, 3, 13}) {
    threads.emplace_back([id] {
      for (int i = 0; i < 50; ++i) ShowPage(id);
    });
  }
  for (auto& t : threads) t.join();
  int visible = 0;
  for (auto& p : pages) visible += p->IsVisible();
  EXPECT_EQ(visible, 1) << "exactly one page stays visible";
  EXPECT_EQ(CurrentPage(), GetPage(CurrentPageId.load()));
}

}  // namespace
}  // namespace shell_test
