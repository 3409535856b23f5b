// The phase rotation function's auto-test step parameters (TYPE 12) and
// their place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/supply/phase_function.h"

struct PhaseRotStepParams {
  static constexpr int kStepType = PageSlot(kPhasePage);

  int rotation = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<PhaseRotStepParams>> Slots();
};
