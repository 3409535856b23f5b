// The clamp current function's auto-test step parameters (TYPE 6) and their
// place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/supply/clamp_function.h"

// The limit is that of the range.
struct ClampStepParams {
  static constexpr int kStepType = PageSlot(kClampPage);

  int range = kAbsentStepInt;  // 0 low, 1 middle, 2 high
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<ClampStepParams>> Slots();
};
