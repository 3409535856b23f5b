/*
 * Checks a control that shows the local date and time and refreshes itself by a timer on the
 * host's window. The timer is started while the control loads, so it exists only if the host was
 * created before.
 */
#include "shell/date_time.h"

#include "shell/ln_meas.h"
#include "tests/shell/overlays_fixture.h"

namespace overlays_test {
namespace {

class DateTimeTest : public OverlayTest {
 protected:
  platform::VirtualClock clock_;
};

TEST_F(DateTimeTest, ShowsTheLocalDateAndTimeOfAFixedClock) {
  // The third number is the day of the week, so this is Thursday, 7 March 2024. Day and month are
  // padded to two digits.
  ASSERT_TRUE(platform::SetLocalTime({2024, 3, 4, 7, 9, 5, 3, 0}));
  auto dt = Create<DateTime>(u"DateTime");
  ASSERT_NE(dt, nullptr);
  dt->ShowNow();
  EXPECT_EQ(Utf8(dt->DateText()->Text()), "07.03.2024");
  EXPECT_EQ(Utf8(dt->TimeText()->Text()), "09:05:03");
  // The 999 ms are cut off, not rounded up: the time stays 23:59:58.
  ASSERT_TRUE(platform::SetLocalTime({2025, 12, 3, 31, 23, 59, 58, 999}));
  dt->ShowNow();
  EXPECT_EQ(Utf8(dt->DateText()->Text()), "31.12.2025");
  EXPECT_EQ(Utf8(dt->TimeText()->Text()), "23:59:58");
}

TEST_F(DateTimeTest, LoadingBeforeTheHostStartsNoTimerAndLoadingAfterStartsTimer1035) {
  auto early = Create<DateTime>(u"DateTime");
  // The missing host must not fail the load; the timer id just stays 0.
  ASSERT_NE(early, nullptr) << "a DateTime without a host must still load";
  EXPECT_EQ(early->TimerId(), 0u);

  // Any control can be the host's content here.
  auto root = Create<LNMeas>(u"LNMeas");
  Ref<platform::ui::VisualHost> host;
  platform::ui::HostParameters params;
  params.allowMultipleThreads = true;
  ASSERT_EQ(app_->CreateHost(params, root, &host), platform::S_OK);
  auto late = Create<DateTime>(u"DateTime");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->TimerId(), DateTime::kTimerId);
  EXPECT_EQ(late->HostWindow(), host->ContainerWindow());
  EXPECT_EQ(platform::ui::RunningTimers(host->ContainerWindow()), std::vector<std::uintptr_t>{1035});
  host->EndDialog(0);
  host.reset();
}

}  // namespace
}  // namespace overlays_test
