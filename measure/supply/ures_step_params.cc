/*
 * Ties three step parameters to numbered slots through one table shared by writing and reading, so
 * each value returns to the member it came from.
 */
#include "measure/supply/ures_step_params.h"

#include "store/auto_step_params.h"

std::span<const store::StepSlotRow<UresStepParams>> UresStepParams::Slots() {
  using P = UresStepParams;
  using enum store::StepSlot;
  // Each entry: which member lives in which slot.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"MODE", I, 1, &P::mode},
      {u"CONNECTION", I, 2, &P::connection},
      {u"limit t", I, 3, &P::timeLimit},
  };
  // The table is static, so the span outlives the call.
  return kSlots;
}

void UresStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<UresStepParams>(stepId, *this, Slots()); }

void UresStepParams::ReadSlots(int stepId) { store::ReadStepSlots<UresStepParams>(stepId, *this, Slots()); }
