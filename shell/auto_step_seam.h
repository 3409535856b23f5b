// The auto-test step store as the measurement pages reach it: reading a
// stored step's parameters, writing an edited step, and reloading the AUTO
// menu's step list. The auto-test library installs the seam; the pages call
// it from their step operations. Each function's parameters are a struct of
// their own here, filled by the step's reader.
//
// An unset seam reads as "no stored step": nothing is read (false), nothing
// is written and nothing is reloaded. Safe from any thread.
#pragma once

#include <functional>

// A loop step's parameters (TYPE 9), by their stored names. -1 stands for a
// parameter the step does not hold; the reader leaves such members as the
// caller set them.
struct LoopStepParams {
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
};

struct AutoStepSeam {
  // AutoStep::ReadLoopParams of the step with this id; false without one.
  std::function<bool(int stepId, LoopStepParams& params)> readLoopParams;
  // AutoStep::WriteLoopParams.
  std::function<void(int stepId, const LoopStepParams& params)> writeLoopParams;
  // AUTOMenu::LoadSteps.
  std::function<void()> loadSteps;
};

// Installs (replaces) the seam; an empty one removes it.
void SetAutoStepSeam(AutoStepSeam seam);

// The calls, each doing nothing (false) without an installed member.
bool ReadLoopStepParams(int stepId, LoopStepParams& params);
void WriteLoopStepParams(int stepId, const LoopStepParams& params);
void ReloadAutoSteps();
