// The RPE 2-wire function's auto-test step parameters (TYPE 1) and their
// place in the step's row.
#pragma once

#include <span>

#include "shell/page_ids.h"
#include "store/auto_step_params.h"
#include "measure/continuity/rpe2wire_function.h"

// `limit` and `limitPreset` are those of the limit type: the line-impedance
// (SET Z) control in type 0, the standard limit control in type 2. A timed
// SET Z step shares one stored place between the timer preset and the fuse
// type; the fuse type wins.
struct Rpe2WireStepParams {
  static constexpr int kStepType = PageSlot(kRpe2WirePage);

  int testCurrent = kAbsentStepInt;  // "Wire Current": 0 = 200 mA, 1 = 25 A
  int mode = kAbsentStepInt;         // 0 manual, 1 timed
  int testTime = kAbsentStepInt;     // seconds (timed)
  int timerPreset = kAbsentStepInt;  // (timed)
  int limitType = kAbsentStepInt;    // 0 SET Z, 1 SET L, 2 standard
  float limit = kAbsentStepFloat;    // (limit types 0 and 2)
  int limitPreset = kAbsentStepInt;  // (limit types 0 and 2)
  int fuseType = kAbsentStepInt;     // 0 B ... 6 aM (SET Z)
  float ratedCurrent = kAbsentStepFloat;  // (SET Z)
  int ratedPreset = kAbsentStepInt;       // (SET Z)
  float section = kAbsentStepFloat;       // (SET Z, SET L)
  int sectionPreset = kAbsentStepInt;     // (SET Z, SET L)
  float length = kAbsentStepFloat;        // (SET L)
  int lengthPreset = kAbsentStepInt;      // (SET L)
  int material = kAbsentStepInt;          // 0 Cu, 1 Al (SET L)

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);

 private:
  // Where each member lives in the step's row, for writing and reading alike.
  static std::span<const store::StepSlotRow<Rpe2WireStepParams>> Slots();
};
