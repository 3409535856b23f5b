// Window timers on the host window: the measurement-page timer 1032, the
// date-and-time timer 1035 and the keyboard timer 1045, delivered as
// WM_TIMER through the host window procedure.
#include "platform/core/clock.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

class WindowTimerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeHost();
  }
  // Posts WM_TIMER(id) as the host would and handles it.
  void Fire(std::uintptr_t id) {
    ASSERT_TRUE(platform::ui::PostMessage(HostWindow(), platform::ui::WM_TIMER, id, 0));
    host_->PumpMessages();
  }
};

TEST_F(WindowTimerTest, PageTimerRunsOnlyOnThePagesThatStartIt) {
  const std::vector<PageId> starting = {1, 2, 3, 6, 7, 9, 10, 12};
  for (PageId id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50}) {
    AddPage(id, {.startsPageTimerOnShow = std::find(starting.begin(), starting.end(), id) != starting.end()});
  }
  // Page 13 is no function's: its traits do not make the switch start it.
  AddPage(13, {.startsPageTimerOnShow = true});
  for (PageId id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50}) {
    ShowPage(13);
    ASSERT_FALSE(PageTimerRunning()) << "page 13 leaves it stopped";
    ShowPage(id);
    const bool expected = std::find(starting.begin(), starting.end(), id) != starting.end();
    EXPECT_EQ(PageTimerRunning(), expected) << "page " << id;
  }
}

TEST_F(WindowTimerTest, PageTimerStopsItselfWhenItFires) {
  AddPage(1, {.startsPageTimerOnShow = true});
  ShowPage(1);
  ASSERT_TRUE(PageTimerRunning());
  Fire(kMeasurementPageTimerId);
  EXPECT_FALSE(PageTimerRunning());
}

TEST_F(WindowTimerTest, SecondShowRestartsTheOnePageTimer) {
  platform::VirtualClock clock;
  AddPage(3, {.startsPageTimerOnShow = true});
  ShowPage(3);
  clock.Advance(6000);
  ShowPage(3);
  clock.Advance(6000);
  host_->PumpMessages();
  EXPECT_TRUE(PageTimerRunning()) << "the first show's 10 s must not end the second one";
  clock.Advance(4500);
  ASSERT_TRUE(host_->PumpUntil([&] { return !PageTimerRunning(); }, 100))
      << "the page timer never fired 10 s after the second show";
}

TEST_F(WindowTimerTest, DateTimeRefreshesOnlyFunctionPages) {
  for (PageId id : {3, 13, 50}) {
    AddPage(id);
    RecordHooks(id);
  }
  ShowPage(13);
  Fire(kDateTimeTimerId);
  ShowPage(3);
  Fire(kDateTimeTimerId);
  ShowPage(50);
  Fire(kDateTimeTimerId);
  EXPECT_EQ(log_->Count("13:dateTime"), 0);
  EXPECT_EQ(log_->Count("3:dateTime"), 1);
  EXPECT_EQ(log_->Count("50:dateTime"), 1);
}

// A page without a keyboard timer or a progress bar of its own takes the
// tick as nothing; another page than the shown one never gets it.
TEST_F(WindowTimerTest, KeyboardTimerReachesTheShownPageOnly) {
  for (PageId id : {13, 18, 33}) {
    AddPage(id);
    RecordHooks(id);
  }
  ShowPage(18);
  Fire(kKeyboardTapTimerId);
  EXPECT_EQ(log_->Count("18:keyboardTimer"), 1);
  EXPECT_EQ(log_->Count("13:keyboardTimer"), 0);
  EXPECT_EQ(log_->Count("33:keyboardTimer"), 0);
  ShowPage(33);
  Fire(kKeyboardTapTimerId);
  EXPECT_EQ(log_->Count("18:keyboardTimer"), 1);
  EXPECT_EQ(log_->Count("33:keyboardTimer"), 1);
}

TEST_F(WindowTimerTest, TimerStepReachesTheShownPageOnly) {
  for (PageId id : {2, 6}) {
    AddPage(id);
    RecordHooks(id);
  }
  ShowPage(2);
  StepCurrentPageTimer();
  EXPECT_EQ(log_->Count("2:advanceTimer"), 1);
  EXPECT_EQ(log_->Count("6:advanceTimer"), 0);
  ShowPage(6);
  StepCurrentPageTimer();
  EXPECT_EQ(log_->Count("2:advanceTimer"), 1);
  EXPECT_EQ(log_->Count("6:advanceTimer"), 1);
}

TEST_F(WindowTimerTest, EveryTimerIsReportedHandled) {
  std::intptr_t result = 0;
  for (std::uintptr_t id : {kMeasurementPageTimerId, kDateTimeTimerId, std::uintptr_t{1043}, std::uintptr_t{9999}}) {
    EXPECT_TRUE(HostWindowProc(nullptr, HostWindow(), platform::ui::WM_TIMER, id, 0, &result)) << id;
  }
  EXPECT_FALSE(HostWindowProc(nullptr, HostWindow(), platform::ui::WM_CHAR, 'a', 0, &result));
}

}  // namespace
}  // namespace shell_test
