// The loop impedance function's auto-test step parameters (TYPE 9) and their
// place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/loop/zline_function.h"

// By their stored names. -1 stands for a parameter the step does not hold;
// the reader leaves such members as the caller set them.
struct LoopStepParams {
  static constexpr int kStepType = PageSlot(kLoopPage);

  int mode = -1;                  // "MODE"
  int limitType = -1;             // "LIMIT"
  float breakingCapacity = -1;    // "I B" (limit type 1)
  int breakingPreset = -1;        // "I B BUTT"
  int device = -1;                // "PROTECTION TYPE" (limit types 2-4)
  float nominalCurrent = -1;      // "I NOMINAL"
  int nominalPreset = -1;         // "I NOMINAL BUTT"
  int material = -1;              // "Conductor" (limit type 2)
  int insulation = -1;            // "Material"
  float section = -1;             // "section"
  int sectionPreset = -1;         // "sectionButtonInt"
  float conductorCount = -1;      // "NumberOfConductors"
  int conductorPreset = -1;       // "NumberOfConductorsButtonInt"
  float disconnectionTime = -1;   // "T set" (limit types 3 and 4)

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<LoopStepParams>> Slots();
};
