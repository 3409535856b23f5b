/*
 * Writes and reads a step's rotation through one slot table, so both directions agree on where it
 * lives.
 */
#include "measure/supply/phase_step_params.h"

#include "store/auto_step_params.h"

std::span<const store::StepSlotRow<PhaseRotStepParams>> PhaseRotStepParams::Slots() {
  using P = PhaseRotStepParams;
  using enum store::StepSlot;
  // Each entry: which member lives in which slot.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"ROTATION", I, 1, &P::rotation},
  };
  // The span only points into the table, which must therefore stay static.
  return kSlots;
}

void PhaseRotStepParams::WriteSlots(int stepId) const {
  store::WriteStepSlots<PhaseRotStepParams>(stepId, *this, Slots());
}

void PhaseRotStepParams::ReadSlots(int stepId) { store::ReadStepSlots<PhaseRotStepParams>(stepId, *this, Slots()); }
