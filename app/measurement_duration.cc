/*
 * Gathers the run's recorded times, its time-out flag and what the shown page knows, and hands
 * them to a pure rule that picks the duration.
 */
#include "app/measurement_duration.h"

#include "instrument/run_control.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

int MeasurementDuration(const MeasurementDurationInputs& in) {
  // Left as it is when the conversion fails, so such a run counts 0 s.
  platform::SystemTime difference{};
  instrument::TimeDifference(&difference, in.stop, in.start);
  if (!in.durationKnown) return 0;
  // Only a timed-out run takes the page's time; otherwise a difference of 2 min 5 s gives 2 * 60 +
  // 5 = 125.
  if (in.timedOut && in.measuringSeconds) return *in.measuringSeconds;
  return difference.minute * 60 + difference.second;
}

int GetMeasurementDuration() {
  MeasurementDurationInputs in;
  in.start = instrument::RunStartTime();
  in.stop = instrument::RunStopTime();
  in.timedOut = instrument::Run().RunTimedOut.load();
  if (const platform::ui::Ref<MeasurementPage> page = PageAs<MeasurementPage>(CurrentPageId.load())) {
    in.durationKnown = page->RunDurationKnown();
    if (in.timedOut) in.measuringSeconds = page->MeasuringSeconds();
  }
  return MeasurementDuration(in);
}
