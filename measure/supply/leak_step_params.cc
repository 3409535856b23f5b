#include "measure/supply/leak_step_params.h"

#include "store/auto_step_params.h"

#define WHEN(expr) [](const P& p) -> bool { return expr; }

std::span<const store::StepSlotRow<LeakStepParams>> LeakStepParams::Slots() {
  using P = LeakStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  using enum store::SlotRead;
  // Each entry: which member lives in which slot, for which mode; a clamp
  // limit of a range outside the table is not written.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"MODEs", I, 1, &P::mode},
      {u"LIMITA", F, 1, &P::limit, WHEN(p.mode == 16)},
      {u"SEL LIM BUTT", I, 4, &P::limitPreset, WHEN(p.mode == 16)},
      {u"L POS", I, 2, &P::selection, WHEN(p.mode == 16)},
      {u"LIMITA", F, 1, &P::limit, WHEN(p.mode != 16), kOwn, WHEN(StepSelectionInRange(p.selection, 0, 2))},
      {u"SEL LIM BUTT", I, 4, &P::limitPreset, WHEN(p.mode != 16), kOwn, WHEN(StepSelectionInRange(p.selection, 0, 2))},
      {u"RANGE", I, 2, &P::selection, WHEN(p.mode != 16)},
  };
  return kSlots;
}

void LeakStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<LeakStepParams>(stepId, *this, Slots()); }

void LeakStepParams::ReadSlots(int stepId) { store::ReadStepSlots<LeakStepParams>(stepId, *this, Slots()); }

#undef WHEN
