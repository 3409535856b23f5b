// The leakage current function's auto-test step parameters (TYPE 11) and
// their place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/supply/leak_function.h"

// In mode 16 (socket) `selection` is the L POS selection and `limit` the
// limit control's own value (not the value it hands out while the leakage
// page is the function); in mode 15 (clamp) `selection` is the range and
// `limit` that range's limit.
struct LeakStepParams {
  static constexpr int kStepType = PageSlot(kLeakagePage);

  int mode = kAbsentStepInt;  // "MODEs": 15 clamp, 16 socket
  int selection = kAbsentStepInt;
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<LeakStepParams>> Slots();
};
