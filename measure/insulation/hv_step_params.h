// The HV flash function's auto-test step parameters (TYPE 4) and their place
// in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/insulation/hv_function.h"

struct HvFlashStepParams {
  static constexpr int kStepType = PageSlot(kHvPage);

  int mode = kAbsentStepInt;
  float testVoltage = kAbsentStepFloat;
  int testVoltagePreset = kAbsentStepInt;
  float tripLimit = kAbsentStepFloat;
  int tripLimitPreset = kAbsentStepInt;
  int currentShown = kAbsentStepInt;  // "I CHAR": apparent or real current
  int testTime = kAbsentStepInt;
  int timerPreset = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<HvFlashStepParams>> Slots();
};
