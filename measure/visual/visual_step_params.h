// The visual inspection's auto-test step parameters (TYPE 50) and their place
// in the step's row.
#pragma once

#include <string>

#include "shell/page_ids.h"
#include "measure/visual/visual_function.h"

// The part name, at most 31 characters.
struct VisualInspStepParams {
  static constexpr int kStepType = PageSlot(kVisualInspectionPage);

  std::u16string partName;

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);
};
