/*
 * Checks how a run's length in whole seconds is worked out, first as a rule over given inputs,
 * then as the program reads it from shared state. The table cases call MeasurementDuration
 * directly. The other tests set the times and time-out flag in instrument::Run(), choose the shown
 * page through CurrentPageId and call GetMeasurementDuration. That state outlives a test, so it is
 * cleared again at the end.
 */
#include "app/measurement_duration.h"

#include <gtest/gtest.h>

#include <cctype>
#include <mutex>
#include <string>

#include "controls/set_timer.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_pages.h"
#include "measure/insulation/hv_ui.h"
#include "measure/insulation/riso_ui.h"
#include "measure/power/power_page.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "tests/support/measure_page_support.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/power/power_function.h"
#include "measure/supply/clamp_function.h"

namespace {

// The date is fixed, so two of these times differ in their clock fields alone.
platform::SystemTime At(int hour, int minute, int second, int ms = 0) {
  platform::SystemTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 14;
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  t.milliseconds = static_cast<std::uint16_t>(ms);
  return t;
}

// The inputs in braces are the start, the stop, whether the run timed out, whether the page has a
// result, and the page's measuring time in seconds. For the last, {} stands for a page without a
// timer, while 0 is a timed page whose timer is missing: timed out, the first gives the clock
// difference and the second gives 0.
struct DurationCase {
  const char* what;
  MeasurementDurationInputs in;
  int expected;
};

class MeasurementDurationTable : public testing::TestWithParam<DurationCase> {};

TEST_P(MeasurementDurationTable, GivesTheSecondsOfTheRule) {
  EXPECT_EQ(MeasurementDuration(GetParam().in), GetParam().expected) << GetParam().what;
}

// Fractions are cut, not rounded: 9.999 s gives 9. From 10:00:00 to 11:02:03 the hour is dropped,
// leaving 2 * 60 + 3 = 123. The 307 of the clamp case is 5 * 60 + 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementDurationTable,
    testing::Values(
        DurationCase{"90.4 s on the insulation page", {At(10, 0, 0), At(10, 1, 30, 400), false, true, {}}, 90},
        DurationCase{"the hours of the difference do not count", {At(10, 0, 0), At(11, 2, 3), false, true, {}}, 123},
        DurationCase{"HV page without a result", {At(10, 0, 0), At(10, 1, 30), false, false, {}}, 0},
        DurationCase{"HV page without a result, timed out", {At(10, 0, 0), At(10, 1, 30), true, false, {}}, 0},
        DurationCase{"HV page with a result and timed out: the difference",
                     {At(10, 0, 0), At(10, 0, 42), true, true, {}},
                     42},
        DurationCase{"RPE 2-wire timed out: its measuring time", {At(10, 0, 0), At(10, 5, 7), true, true, 60}, 60},
        DurationCase{"RPE 4-wire timed out", {At(10, 0, 0), At(10, 5, 7), true, true, 15}, 15},
        DurationCase{"insulation timed out", {At(10, 0, 0), At(10, 5, 7), true, true, 30}, 30},
        DurationCase{"power timed out", {At(10, 0, 0), At(10, 5, 7), true, true, 120}, 120},
        DurationCase{"a timed page whose timer is missing: 0", {At(10, 0, 0), At(10, 5, 7), true, true, 0}, 0},
        DurationCase{"clamp timed out: no timer, the difference", {At(10, 0, 0), At(10, 5, 7), true, true, {}}, 307},
        DurationCase{"RPE 2-wire not timed out: the difference",
                     {At(10, 0, 0), At(10, 0, 9, 999), false, true, 60},
                     9},
        DurationCase{"stop before start: the difference stays 0", {At(10, 1, 0), At(10, 0, 0), false, true, {}}, 0},
        DurationCase{"an invalid stop time: 0", {At(10, 0, 0), platform::SystemTime{}, false, true, {}}, 0}),
    // The case's words run together: "HvPageWithoutAResult".
    [](const testing::TestParamInfo<DurationCase>& info) {
      // The name may hold only letters and digits and must be unique in the suite, so two
      // descriptions must differ in more than punctuation or spacing.
      std::string name;
      bool wordStart = true;
      for (const char* c = info.param.what; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
          // A full stop joins its neighbours while other separators start a new capital: "90.4 s
          // on" becomes "904SOn".
          wordStart = *c != '.';
          continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
      }
      return name;
    });

// The program's own reading: the run's times, the time-out flag and the
// shown page.
TEST(GetMeasurementDurationTest, ReadsTheRunsTimesAndTheShownPage) {
  instrument::MeasurementRun& run = instrument::Run();
  {
    // Both times change under one lock, which ends with the block, so this thread no longer holds
    // timesMutex when the duration is read.
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStartTime = At(9, 59, 50);
    run.RunStopTime = At(10, 0, 35, 500);
  }
  run.RunTimedOut = false;
  CurrentPageId = kClampPage;
  // The run crosses the hour and lasts 45.5 s, which is cut to 45.
  EXPECT_EQ(GetMeasurementDuration(), 45);

  // A slot without a page holds nothing back and has no timer: the clock.
  CurrentPageId = kHvPage;
  EXPECT_EQ(GetMeasurementDuration(), 45);
  CurrentPageId = kRpe2WirePage;
  run.RunTimedOut = true;
  EXPECT_EQ(GetMeasurementDuration(), 45);

  run.RunTimedOut = false;
  {
    // Leaves no times of this run behind for a later test.
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStartTime = {};
    run.RunStopTime = {};
  }
  CurrentPageId = kBootScreenPage;
}

// The real pages from their XAML: a timed-out run on each timed page counts
// that page's own measuring time, and the HV page counts only once its
// result came.
class MeasurementDurationPagesTest : public testing_support::TempRootTest {
 protected:
  // The program is started before the pages are loaded into it. Each helper is wrapped because a
  // fatal failure inside it would otherwise return from the helper alone and let SetUp carry on.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp_, {}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"Rpe2WireUI", kRpe2WirePage, &two_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"Rpe4WireUI", kRpe4WirePage, &four_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RisoUI", kRisoPage, &riso_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"HVFlashUI", kHvPage, &hv_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"PUIsocUI", kPowerPage, &power_));
    instrument::MeasurementRun& run = instrument::Run();
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStartTime = At(10, 0, 0);
    run.RunStopTime = At(10, 5, 7);  // 307 s
  }
  // This runs even after a failed SetUp, when some page references may still be null. The pages
  // are released before the program is stopped, so the fixture holds none of them past that point.
  void TearDown() override {
    instrument::ResetRunControl();
    CurrentPageId = kBootScreenPage;
    two_.reset();
    four_.reset();
    riso_.reset();
    hv_.reset();
    power_.reset();
    testing_support::StopPageProgram(&app_);
  }

  platform::ui::Ref<platform::ui::Application> app_;
  platform::ui::Ref<continuity::Rpe2WireUI> two_;
  platform::ui::Ref<continuity::Rpe4WireUI> four_;
  platform::ui::Ref<insulation::RisoUI> riso_;
  platform::ui::Ref<insulation::HVFlashUI> hv_;
  platform::ui::Ref<power::PUIsocUI> power_;
};

TEST_F(MeasurementDurationPagesTest, ATimedOutRunCountsTheShownPagesOwnTimer) {
  // The numbers are page slots, which PageAtSlot turns into page ids below. The HV page is left
  // out because its duration has no timer to read.
  const struct {
    int page;
    platform::ui::Ref<UISetTimer> editor;
  } pages[] = {{1, two_->TimerEditor()}, {2, four_->TimerEditor()}, {3, riso_->TimerEditor()},
               {5, power_->TimerEditor()}};
  // Each page its own time, so that reading another page's timer shows.
  for (const auto& p : pages) {
    ASSERT_TRUE(p.editor) << "page " << p.page;
    // The presets become 61, 62, 63 and 65 s. None equals the 307 s between the run's times, so
    // falling back to the clock would show as well.
    p.editor->SetPresetValue(0, 60 + p.page);
  }
  instrument::Run().RunTimedOut = true;
  for (const auto& p : pages) {
    CurrentPageId = PageAtSlot(p.page);
    EXPECT_EQ(GetMeasurementDuration(), 60 + p.page) << "page " << p.page;
  }
  // The insulation page's timer still holds 63 s; with the flag cleared it must be ignored.
  instrument::Run().RunTimedOut = false;
  CurrentPageId = kRisoPage;
  EXPECT_EQ(GetMeasurementDuration(), 307) << "a run that did not time out counts its times";
}

TEST_F(MeasurementDurationPagesTest, TheHvPageCountsOnlyOnceItsResultCame) {
  CurrentPageId = kHvPage;
  // The run's times stay 307 s apart through both checks, so the change from 0 to 307 comes from
  // ResultReceived alone.
  hv_->ResultReceived = false;
  EXPECT_EQ(GetMeasurementDuration(), 0);
  hv_->ResultReceived = true;
  EXPECT_EQ(GetMeasurementDuration(), 307);
}

}  // namespace
