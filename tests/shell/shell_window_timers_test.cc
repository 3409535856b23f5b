// Window timers on the host window: the measurement-page timer 1032, the
// date-and-time timer 1035 and the keyboard timer 1045, delivered as
// WM_TIMER through the host window procedure.
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/loop/zline_function.h"
#include "measure/power/power_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/clamp_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"
#include "measure/visual/visual_function.h"
#include "platform/core/clock.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

// MakeHost runs after the base set-up, so each test starts with a host window and nothing else of
// its own. The ASSERT inside Fire leaves only Fire when posting fails; the calling test goes on
// and then fails at its own checks.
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

// Walks thirteen function pages, of which the eight in starting carry the trait and the other five
// do not. The timer must follow the trait of the page shown.
TEST_F(WindowTimerTest, PageTimerRunsOnlyOnThePagesThatStartIt) {
  const std::vector<PageId> starting = {kRpe2WirePage, kRpe4WirePage, kRisoPage, kClampPage,
                                        kUresPage,     kLoopPage,     kRaPage,   kPhasePage};
  for (PageId id : {kRpe2WirePage, kRpe4WirePage, kRisoPage, kHvPage, kPowerPage, kClampPage, kUresPage, kRcdPage,
                    kLoopPage, kRaPage, kLeakagePage, kPhasePage, kVisualInspectionPage}) {
    AddPage(id, {.startsPageTimerOnShow = std::find(starting.begin(), starting.end(), id) != starting.end()});
  }
  // Page 13 is no function's: its traits do not make the switch start it.
  AddPage(kSaveCustomerMenuPage, {.startsPageTimerOnShow = true});
  for (PageId id : {kRpe2WirePage, kRpe4WirePage, kRisoPage, kHvPage, kPowerPage, kClampPage, kUresPage, kRcdPage,
                    kLoopPage, kRaPage, kLeakagePage, kPhasePage, kVisualInspectionPage}) {
    // Going through page 13 stops the timer the page before may have started. Without it, kHvPage,
    // which comes right after kRisoPage, would be checked with that page's timer still running.
    ShowPage(kSaveCustomerMenuPage);
    ASSERT_FALSE(PageTimerRunning()) << "page 13 leaves it stopped";
    ShowPage(id);
    const bool expected = std::find(starting.begin(), starting.end(), id) != starting.end();
    EXPECT_EQ(PageTimerRunning(), expected) << "page " << id;
  }
}

TEST_F(WindowTimerTest, PageTimerStopsItselfWhenItFires) {
  AddPage(kRpe2WirePage, {.startsPageTimerOnShow = true});
  ShowPage(kRpe2WirePage);
  ASSERT_TRUE(PageTimerRunning());
  // The message is posted straight to the window, so no time has to pass. The handler must stop
  // the timer itself, or it would fire again at every interval.
  Fire(kMeasurementPageTimerId);
  EXPECT_FALSE(PageTimerRunning());
}

TEST_F(WindowTimerTest, SecondShowRestartsTheOnePageTimer) {
  platform::VirtualClock clock;
  AddPage(kRisoPage, {.startsPageTimerOnShow = true});
  ShowPage(kRisoPage);
  // On the virtual clock the shows come at 0 and 6000 ms, so the first would end at 10000 and the
  // second ends at 16000. The check at 12000 lies between the two and tells a restarted timer from
  // one that kept its first deadline.
  clock.Advance(6000);
  ShowPage(kRisoPage);
  clock.Advance(6000);
  host_->PumpMessages();
  EXPECT_TRUE(PageTimerRunning()) << "the first show's 10 s must not end the second one";
  // Brings the clock to 16500 ms, just past the second deadline. The stop still needs the message
  // loop, hence the pumping.
  clock.Advance(4500);
  ASSERT_TRUE(host_->PumpUntil([&] { return !PageTimerRunning(); }, 100))
      << "the page timer never fired 10 s after the second show";
}

TEST_F(WindowTimerTest, DateTimeRefreshesOnlyFunctionPages) {
  for (PageId id : {kRisoPage, kSaveCustomerMenuPage, kVisualInspectionPage}) {
    AddPage(id);
    RecordHooks(id);
  }
  // Each tick is fired with a different page shown. The final counts of one therefore prove two
  // things: pages 3 and 50 are refreshed while shown, and neither gets the tick meant for the
  // other.
  ShowPage(kSaveCustomerMenuPage);
  Fire(kDateTimeTimerId);
  ShowPage(kRisoPage);
  Fire(kDateTimeTimerId);
  ShowPage(kVisualInspectionPage);
  Fire(kDateTimeTimerId);
  EXPECT_EQ(log_->Count("13:dateTime"), 0);
  EXPECT_EQ(log_->Count("3:dateTime"), 1);
  EXPECT_EQ(log_->Count("50:dateTime"), 1);
}

// A page without a keyboard timer or a progress bar of its own takes the
// tick as nothing; another page than the shown one never gets it.
TEST_F(WindowTimerTest, KeyboardTimerReachesTheShownPageOnly) {
  for (PageId id : {kSaveCustomerMenuPage, kRecallSelectCustomerPage, kClearLevel3Page}) {
    AddPage(id);
    RecordHooks(id);
  }
  ShowPage(kRecallSelectCustomerPage);
  Fire(kKeyboardTapTimerId);
  EXPECT_EQ(log_->Count("18:keyboardTimer"), 1);
  EXPECT_EQ(log_->Count("13:keyboardTimer"), 0);
  EXPECT_EQ(log_->Count("33:keyboardTimer"), 0);
  ShowPage(kClearLevel3Page);
  Fire(kKeyboardTapTimerId);
  // Page 18 was shown for the first tick only, so its count must stay at one after the second.
  EXPECT_EQ(log_->Count("18:keyboardTimer"), 1);
  EXPECT_EQ(log_->Count("33:keyboardTimer"), 1);
}

// Calls the step directly instead of going through WM_TIMER. After the switch from page 2 to page
// 6 the old page's count stays at one, so the step has to look up the current page on each call.
TEST_F(WindowTimerTest, TimerStepReachesTheShownPageOnly) {
  for (PageId id : {kRpe4WirePage, kClampPage}) {
    AddPage(id);
    RecordHooks(id);
  }
  ShowPage(kRpe4WirePage);
  StepCurrentPageTimer();
  EXPECT_EQ(log_->Count("2:advanceTimer"), 1);
  EXPECT_EQ(log_->Count("6:advanceTimer"), 0);
  ShowPage(kClampPage);
  StepCurrentPageTimer();
  EXPECT_EQ(log_->Count("2:advanceTimer"), 1);
  EXPECT_EQ(log_->Count("6:advanceTimer"), 1);
}

// The window procedure claims WM_TIMER whatever the id, even 9999, and the test shows no page
// beforehand, so handling must not depend on one. WM_CHAR is the counter-check: its false shows
// that the procedure does not simply claim every message.
TEST_F(WindowTimerTest, EveryTimerIsReportedHandled) {
  std::intptr_t result = 0;
  for (std::uintptr_t id : {kMeasurementPageTimerId, kDateTimeTimerId, std::uintptr_t{1043}, std::uintptr_t{9999}}) {
    EXPECT_TRUE(HostWindowProc(nullptr, HostWindow(), platform::ui::WM_TIMER, id, 0, &result)) << id;
  }
  EXPECT_FALSE(HostWindowProc(nullptr, HostWindow(), platform::ui::WM_CHAR, 'a', 0, &result));
}

}  // namespace
}  // namespace shell_test
