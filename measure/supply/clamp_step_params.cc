#include "measure/supply/clamp_step_params.h"

#include "store/auto_step_params.h"

#define WHEN(expr) [](const P& p) -> bool { return expr; }

std::span<const store::StepSlotRow<ClampStepParams>> ClampStepParams::Slots() {
  using P = ClampStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  using enum store::SlotRead;
  // Each entry: which member lives in which slot; a limit of a range outside
  // the table is not written.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"RANGE", I, 1, &P::range},
      {u"LIMITA", F, 1, &P::limit, nullptr, kOwn, WHEN(StepSelectionInRange(p.range, 0, 2))},
      {u"SEL LIM BUTT", I, 4, &P::limitPreset, nullptr, kOwn, WHEN(StepSelectionInRange(p.range, 0, 2))},
  };
  return kSlots;
}

void ClampStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<ClampStepParams>(stepId, *this, Slots()); }

void ClampStepParams::ReadSlots(int stepId) { store::ReadStepSlots<ClampStepParams>(stepId, *this, Slots()); }

#undef WHEN
