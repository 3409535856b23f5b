/*
 * Lists each step parameter's label, slot kind and number once, and hands that list to the store's
 * generic writer and reader.
 */
#include "measure/rcd/rcd_step_params.h"

#include "store/auto_step_params.h"

std::span<const store::StepSlotRow<RcdStepParams>> RcdStepParams::Slots() {
  using P = RcdStepParams;
  using enum store::StepSlot;
  // Each entry: which member lives in which slot.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"TYPE", I, 1, &P::type},
      {u"I del N", I, 2, &P::nominalCurrent},
      {u"MEASUREMENT", I, 3, &P::measurement},
      {u"POLARITY", I, 4, &P::polarity},
      {u"LIMITA", F, 1, &P::limit},
      {u"SEL LIM BUTT", I, 5, &P::limitPreset},
  };
  // The table is static, so the span outlives this call. Numbers count per kind: type and limit
  // both use 1.
  return kSlots;
}

void RcdStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<RcdStepParams>(stepId, *this, Slots()); }

void RcdStepParams::ReadSlots(int stepId) { store::ReadStepSlots<RcdStepParams>(stepId, *this, Slots()); }
