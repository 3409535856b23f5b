// The insulation resistance function's auto-test step parameters (TYPE 3)
// and their place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/insulation/riso_function.h"

struct RisoStepParams {
  static constexpr int kStepType = PageSlot(kRisoPage);

  int mode = kAbsentStepInt;
  int testTime = kAbsentStepInt;
  int timerPreset = kAbsentStepInt;
  int testVoltage = kAbsentStepInt;  // 0 = 100 V, 1 = 250 V, 2 = 500 V, 3 = 1000 V
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<RisoStepParams>> Slots();
};
