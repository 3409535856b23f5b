// The RPE 4-wire function's auto-test step parameters (TYPE 2) and their
// place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/continuity/rpe4wire_function.h"

// A SET Z step stores no limit preset: its fuse type comes back as the limit
// preset.
struct Rpe4WireStepParams {
  static constexpr int kStepType = PageSlot(kRpe4WirePage);

  int mode = kAbsentStepInt;
  int testTime = kAbsentStepInt;
  int timerPreset = kAbsentStepInt;
  int limitType = kAbsentStepInt;  // 0 SET Z, 1 SET L, 2 standard
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;
  int fuseType = kAbsentStepInt;
  float ratedCurrent = kAbsentStepFloat;
  int ratedPreset = kAbsentStepInt;
  float section = kAbsentStepFloat;
  int sectionPreset = kAbsentStepInt;
  float length = kAbsentStepFloat;
  int lengthPreset = kAbsentStepInt;
  int material = kAbsentStepInt;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<Rpe4WireStepParams>> Slots();
};
