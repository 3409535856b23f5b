// The earth resistance function's auto-test step parameters (TYPE 10) and
// their place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/earth/ra_function.h"

struct RaStepParams {
  static constexpr int kStepType = PageSlot(kRaPage);

  int nominalCurrent = 0;  // "I del N": index 0-6
  float limit = 0.0f;      // "LIMITA": the value of that index's limit control
  int limitPreset = 0;     // "LIMITA butt"

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<RaStepParams>> Slots();
};
