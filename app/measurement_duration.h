// How long the last measurement took, in whole seconds, from the times the
// run control recorded and, for a timed-out run, the shown page's measuring
// time. Nothing in the program calls it.
//
// The rule reads the run's start and stop times, the run's time-out flag and,
// from the shown page, whether the run's length is known yet (the HV page
// not before its result) and the measuring time of a timed page (RPE 2-wire
// and 4-wire, insulation, power). Only the minute and second fields of the
// difference count: a run of 1 h 2 min 3 s gives 123. A stop before the
// start (or an invalid time) leaves the difference at zero.
//
// Threads: MeasurementDuration is pure; GetMeasurementDuration reads the
// program's state and is safe from any thread once the pages exist.
#pragma once

#include <optional>

#include "platform/core/clock.h"

struct MeasurementDurationInputs {
  platform::SystemTime start;
  platform::SystemTime stop;
  bool timedOut = false;      // the run control's RunTimedOut
  bool durationKnown = true;  // the shown page's RunDurationKnown
  // The shown page's measuring time, for a page whose time stands for the
  // duration of a timed-out run.
  std::optional<int> measuringSeconds;
};

int MeasurementDuration(const MeasurementDurationInputs& in);

// The rule over the program's own state.
int GetMeasurementDuration();
