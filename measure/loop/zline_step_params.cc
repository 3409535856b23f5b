#include "measure/loop/zline_step_params.h"

#include "store/auto_step_params.h"

#define WHEN(expr) [](const P& p) -> bool { return expr; }

std::span<const store::StepSlotRow<LoopStepParams>> LoopStepParams::Slots() {
  using P = LoopStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  using enum store::SlotRead;
  // Each entry: which member lives in which slot, for which limit type; the
  // rated current of a device outside the table is not written. The rated
  // current comes back through the integer read, a whole number (6.5 reads
  // 6.0), and so does the number of conductors.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"MODE", I, 1, &P::mode},
      {u"LIMIT", I, 2, &P::limitType},
      {u"I B", F, 1, &P::breakingCapacity, WHEN(p.limitType == 1)},
      {u"I B BUTT", I, 5, &P::breakingPreset, WHEN(p.limitType == 1)},
      {u"PROTECTION TYPE", I, 3, &P::device, WHEN(StepSelectionInRange(p.limitType, 2, 4))},
      {u"I NOMINAL", F, 2, &P::nominalCurrent, WHEN(StepSelectionInRange(p.limitType, 2, 4)), kThroughInt,
       WHEN(StepSelectionInRange(p.device, 0, 6))},
      {u"I NOMINAL BUTT", I, 6, &P::nominalPreset, WHEN(StepSelectionInRange(p.limitType, 2, 4)), kOwn,
       WHEN(StepSelectionInRange(p.device, 0, 6))},
      {u"Conductor", I, 7, &P::material, WHEN(p.limitType == 2)},
      {u"Material", I, 8, &P::insulation, WHEN(p.limitType == 2)},
      {u"section", F, 3, &P::section, WHEN(p.limitType == 2)},
      {u"sectionButtonInt", I, 9, &P::sectionPreset, WHEN(p.limitType == 2)},
      {u"NumberOfConductors", F, 4, &P::conductorCount, WHEN(p.limitType == 2), kFloatCut},
      {u"NumberOfConductorsButtonInt", I, 10, &P::conductorPreset, WHEN(p.limitType == 2)},
      {u"T set", F, 4, &P::disconnectionTime, WHEN(p.limitType == 3 || p.limitType == 4)},
  };
  return kSlots;
}

void LoopStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<LoopStepParams>(stepId, *this, Slots()); }

void LoopStepParams::ReadSlots(int stepId) { store::ReadStepSlots<LoopStepParams>(stepId, *this, Slots()); }

#undef WHEN
