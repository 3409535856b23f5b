// The residual voltage function's auto-test step parameters (TYPE 7) and
// their place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/supply/ures_function.h"

struct UresStepParams {
  static constexpr int kStepType = PageSlot(kUresPage);

  int mode = kAbsentStepInt;
  int connection = kAbsentStepInt;
  int timeLimit = kAbsentStepInt;  // 0 = 1 s, 1 = 6 s

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<UresStepParams>> Slots();
};
