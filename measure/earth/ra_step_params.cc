#include "measure/earth/ra_step_params.h"

#include "store/auto_step_params.h"

#define WHEN(expr) [](const P& p) -> bool { return expr; }

std::span<const store::StepSlotRow<RaStepParams>> RaStepParams::Slots() {
  using P = RaStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  using enum store::SlotRead;
  // Each entry: which member lives in which slot; the limit of a nominal
  // current outside the table is not written.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"LIMITA", F, 1, &P::limit, nullptr, kOwn, WHEN(StepSelectionInRange(p.nominalCurrent, 0, 6))},
      {u"LIMITA butt", I, 2, &P::limitPreset, nullptr, kOwn, WHEN(StepSelectionInRange(p.nominalCurrent, 0, 6))},
      {u"I del N", I, 1, &P::nominalCurrent},
  };
  return kSlots;
}

void RaStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<RaStepParams>(stepId, *this, Slots()); }

void RaStepParams::ReadSlots(int stepId) { store::ReadStepSlots<RaStepParams>(stepId, *this, Slots()); }

#undef WHEN
