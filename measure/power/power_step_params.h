// The power function's auto-test step parameters (TYPE 5) and their place in
// the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/power/power_function.h"

struct PowerStepParams {
  static constexpr int kStepType = PageSlot(kPowerPage);

  int mode = 0;            // "MODE"
  int timeSeconds = 0;     // "TIMER VALUE"
  int polarity = 0;        // "POLARITETA"
  float limit = 0.0f;      // "LIM"
  int limitPreset = 0;     // "SEL LIM BUTT"
  int timePreset = 0;      // "SEL TIMER BUTT"

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<PowerStepParams>> Slots();
};
