// The RCD function's auto-test step parameters (TYPE 8) and their place in
// the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/rcd/rcd_function.h"

struct RcdStepParams {
  static constexpr int kStepType = PageSlot(kRcdPage);

  int type = kAbsentStepInt;
  int nominalCurrent = kAbsentStepInt;  // "I del N": the selection
  int measurement = kAbsentStepInt;
  int polarity = kAbsentStepInt;
  float limit = kAbsentStepFloat;  // the delay limit
  int limitPreset = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<RcdStepParams>> Slots();
};
