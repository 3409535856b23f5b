#include "app/measurement_duration.h"

#include <memory>

#include "controls/set_timer.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_pages.h"
#include "measure/insulation/hv_ui.h"
#include "measure/insulation/riso_ui.h"
#include "measure/power/power_page.h"
#include "shell/pages.h"

namespace {

constexpr int kHvFlashPage = 4;

// The measuring time of a timed page, 0 when the page or its editor is
// missing.
int MeasuringSecondsOf(int pageId) {
  platform::ui::Ref<UISetTimer> editor;
  const auto page = GetPage(pageId);
  if (auto rpe = std::dynamic_pointer_cast<continuity::RpePage>(page)) editor = rpe->TimerEditor();
  if (auto riso = std::dynamic_pointer_cast<insulation::RisoUI>(page)) editor = riso->TimerEditor();
  if (auto power = std::dynamic_pointer_cast<power::PUIsocUI>(page)) editor = power->TimerEditor();
  return editor ? editor->GetSeconds() : 0;
}

bool HvResultReceived() {
  auto hv = std::dynamic_pointer_cast<insulation::HVFlashUI>(GetPage(kHvFlashPage));
  return hv && hv->ResultReceived.load();
}

}  // namespace

bool HasMeasuringTimer(int pageId) { return pageId == 1 || pageId == 2 || pageId == 3 || pageId == 5; }

int MeasurementDuration(const MeasurementDurationInputs& in) {
  // Left as it is when the conversion fails, so such a run counts 0 s.
  platform::SystemTime difference{};
  instrument::TimeDifference(&difference, in.stop, in.start);
  if (in.pageId == kHvFlashPage && !in.hvResultReceived) return 0;
  if (in.timedOut && HasMeasuringTimer(in.pageId)) return in.measuringSeconds;
  return difference.minute * 60 + difference.second;
}

int GetMeasurementDuration() {
  MeasurementDurationInputs in;
  in.start = instrument::RunStartTime();
  in.stop = instrument::RunStopTime();
  in.timedOut = instrument::Run().RunTimedOut.load();
  in.pageId = CurrentPageId.load();
  in.hvResultReceived = HvResultReceived();
  if (in.timedOut && HasMeasuringTimer(in.pageId)) in.measuringSeconds = MeasuringSecondsOf(in.pageId);
  return MeasurementDuration(in);
}
