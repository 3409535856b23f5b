#include "app/measurement_duration.h"

#include <gtest/gtest.h>

#include <mutex>

#include "instrument/run_control.h"
#include "shell/pages.h"
#include "shell/program_flags.h"

namespace {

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

struct DurationCase {
  const char* what;
  MeasurementDurationInputs in;
  int expected;
};

class MeasurementDurationTable : public testing::TestWithParam<DurationCase> {};

TEST_P(MeasurementDurationTable, GivesTheSecondsOfTheRule) {
  EXPECT_EQ(MeasurementDuration(GetParam().in), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementDurationTable,
    testing::Values(
        DurationCase{"90.4 s on the insulation page", {At(10, 0, 0), At(10, 1, 30, 400), false, 3, false, 0}, 90},
        DurationCase{"the hours of the difference do not count", {At(10, 0, 0), At(11, 2, 3), false, 3, false, 0}, 123},
        DurationCase{"HV page without a result", {At(10, 0, 0), At(10, 1, 30), false, 4, false, 0}, 0},
        DurationCase{"HV page without a result, timed out", {At(10, 0, 0), At(10, 1, 30), true, 4, false, 45}, 0},
        DurationCase{"HV page with a result and timed out: the difference",
                     {At(10, 0, 0), At(10, 0, 42), true, 4, true, 75},
                     42},
        DurationCase{"page 1 timed out: its measuring time", {At(10, 0, 0), At(10, 5, 7), true, 1, false, 60}, 60},
        DurationCase{"page 2 timed out", {At(10, 0, 0), At(10, 5, 7), true, 2, false, 15}, 15},
        DurationCase{"page 3 timed out", {At(10, 0, 0), At(10, 5, 7), true, 3, false, 30}, 30},
        DurationCase{"page 5 timed out", {At(10, 0, 0), At(10, 5, 7), true, 5, false, 120}, 120},
        DurationCase{"page 6 timed out: no timer, the difference", {At(10, 0, 0), At(10, 5, 7), true, 6, false, 99},
                     307},
        DurationCase{"page 1 not timed out: the difference", {At(10, 0, 0), At(10, 0, 9, 999), false, 1, false, 60},
                     9},
        DurationCase{"stop before start: the difference stays 0", {At(10, 1, 0), At(10, 0, 0), false, 3, false, 0}, 0},
        DurationCase{"an invalid stop time: 0", {At(10, 0, 0), platform::SystemTime{}, false, 3, false, 0}, 0}));

// The program's own reading: the run's times, the time-out flag and the
// shown page.
TEST(GetMeasurementDurationTest, ReadsTheRunsTimesAndTheShownPage) {
  instrument::MeasurementRun& run = instrument::Run();
  {
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStartTime = At(9, 59, 50);
    run.RunStopTime = At(10, 0, 35, 500);
  }
  run.RunTimedOut = false;
  CurrentPageId = 6;
  EXPECT_EQ(GetMeasurementDuration(), 45);

  CurrentPageId = 4;  // no HV page, so no result received
  EXPECT_EQ(GetMeasurementDuration(), 0);

  CurrentPageId = 1;  // timed out, but no RPE page to read: its time is 0
  run.RunTimedOut = true;
  EXPECT_EQ(GetMeasurementDuration(), 0);

  run.RunTimedOut = false;
  {
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStartTime = {};
    run.RunStopTime = {};
  }
  CurrentPageId = 0;
}

}  // namespace
